-- What every Ardour script of the tests starts with, loaded with dofile: reading the environment
-- (ardour7-lua passes no arguments to a script) and a new session on the Dummy backend.

local shared = {}

-- The variable's text, or the fallback when it is unset or empty; without a fallback it must be set.
function shared.env (name, fallback)
	local value = os.getenv (name)
	if value == nil or value == "" then
		assert (fallback ~= nil, name .. " is not set")
		return fallback
	end
	return value
end

-- A new session named name in folder dir/session, on the Dummy backend at rate, cycle samples a cycle.
function shared.create_session (dir, name, rate, cycle)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend, "the Dummy backend is hidden: hide-dummy-backend must be 0 in the config")
	backend:set_sample_rate (rate)
	backend:set_buffer_size (cycle)

	local session = create_session (dir .. "/session", name, rate)
	assert (session, "no session")
	assert (backend:buffer_size () == cycle, "the backend runs " .. backend:buffer_size () .. " samples per cycle")
	return session
end

-- A bus holding the plug-in named by TANDREL_PLUGIN_TYPE and TANDREL_PLUGIN_ID, first in its chain:
-- nothing reaches the bus's input, so all it plays is the plug-in. Returns the route list, the bus
-- and the plug-in; the caller lets go of all three before the session closes.
function shared.add_bus_with_plugin (session)
	local routes = session:new_audio_route (2, 2, nil, 1, "Click", ARDOUR.PresentationInfo.Flag.AudioBus, -1)
	local bus = routes:front ()
	local kind = shared.env ("TANDREL_PLUGIN_TYPE") == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
	local plugin = ARDOUR.LuaAPI.new_plugin (session, shared.env ("TANDREL_PLUGIN_ID"), kind, "")
	assert (not plugin:isnil (), "Ardour cannot load the plug-in " .. shared.env ("TANDREL_PLUGIN_ID"))
	assert (bus:add_processor_by_index (plugin, 0, nil, true) == 0, "the plug-in cannot be added")
	return routes, bus, plugin
end

return shared
