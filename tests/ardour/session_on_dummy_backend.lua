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

return shared
