-- Bypasses and re-enables the plug-in in Ardour 7 headless (ardour7-lua) while the session plays:
-- a session on the Dummy backend at 120 BPM in 4/4, one bus holding the plug-in, and automation
-- of the plug-in's own enable control (the LV2 lv2:enabled port, the VST3 bypass parameter), which
-- is what Ardour's bypass button sets for a plug-in that has one. The export plays the automation
-- sample by sample.
--
-- Everything comes from the environment (ardour7-lua passes no arguments to a script):
--   TANDREL_CASE_DIR        folder for the session and the export
--   TANDREL_PLUGIN_TYPE     VST3 or LV2
--   TANDREL_PLUGIN_ID       the VST3 class uid or the LV2 URI
--   TANDREL_LENGTH          samples to export from 0
--   TANDREL_TOGGLES         "SAMPLE SAMPLE ...": where the plug-in is bypassed, enabled, bypassed, ...
--   TANDREL_EXPORT_PRESET   the export preset's id
--   TANDREL_PROBE           optional: only print the plug-in's automatable controls

-- Reading the environment and making the session are shared with the other Ardour scripts.
local shared = dofile ((debug.getinfo (1, "S").source:match ("^@(.*/)") or "./") .. "../session_on_dummy_backend.lua")
local env = shared.env

local rate = 48000
local dir = env ("TANDREL_CASE_DIR")
local length = tonumber (env ("TANDREL_LENGTH"))

local session = shared.create_session (dir, "bypass", rate, 1024)

local map = Temporal.TempoMap.fetch_writable ()
map:set_tempo (Temporal.Tempo (120, 120, 4), Temporal.timepos_t (0))
map:set_meter (Temporal.Meter (4, 4), Temporal.timepos_t (0))
Temporal.TempoMap.update (map)
map = nil

local routes, bus, plugin = shared.add_bus_with_plugin (session)
local automatable = plugin:to_automatable ()

-- The enable control: for LV2 the lv2:enabled port, which JUCE numbers 8 and Ardour names
-- "hidden" (1 is on); for VST3 the wrapper's "Bypass" parameter (1 is off).
local lv2 = env ("TANDREL_PLUGIN_TYPE") == "LV2"
local enable, on, off
for param in automatable:all_automatable_params ():iter () do
	local control = automatable:automation_control (param, false)
	if not control:isnil () then
		print (string.format ("control %d %s %.6g", param:id (), control:name ():gsub (" ", "_"), control:get_value ()))
		if lv2 and param:id () == 8 then
			enable, on, off = control, 1, 0
		elseif not lv2 and control:name () == "Bypass" then
			enable, on, off = control, 0, 1
		end
	end
end

if os.getenv ("TANDREL_PROBE") == nil then
	assert (enable, "the plug-in has no enable control in Ardour")

	-- On from the start, then off and on in turn at the given samples.
	local list = enable:alist ()
	list:add (Temporal.timepos_t (0), on, false, false)
	local value = on
	for sample in env ("TANDREL_TOGGLES"):gmatch ("%d+") do
		list:add (Temporal.timepos_t (tonumber (sample) - 1), value, false, false)
		value = value == on and off or on
		list:add (Temporal.timepos_t (tonumber (sample)), value, false, false)
	end
	enable:set_automation_state (ARDOUR.AutoState.Play)

	local export = session:simple_export ()
	export:set_name ("clicks")
	export:set_folder (dir)
	export:set_range (0, length)
	assert (export:set_preset (env ("TANDREL_EXPORT_PRESET")), "the export preset is missing")
	assert (export:run_export (), "the export failed")
	print ("exported")
	export = nil
	collectgarbage ()
end

-- Nothing of the session may outlive it (see tests/ardour/export_session.lua).
routes, bus, plugin, automatable, enable = nil, nil, nil, nil, nil
collectgarbage ()
collectgarbage ()
close_session ()
quit ()
