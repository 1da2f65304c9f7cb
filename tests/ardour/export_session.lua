-- Plays one case in Ardour 7 headless (ardour7-lua): a session on the Dummy backend with one
-- bus holding the plug-in, the case's tempo map, and an export of a range of it. Besides the
-- WAV it writes Ardour's own grid for that range, so that the clicks can be checked against
-- the host's tempo map rather than against our idea of it.
--
-- Everything comes from the environment (ardour7-lua passes no arguments to a script):
--   TANDREL_CASE_DIR      folder for the session, the export and the grid
--   TANDREL_PLUGIN_TYPE   VST3 or LV2
--   TANDREL_PLUGIN_ID     the VST3 class uid or the LV2 URI
--   TANDREL_CYCLE         samples per cycle
--   TANDREL_TEMPOS        "BPM/NOTE@QUARTER ..." e.g. "90/4@0 140/4@8"; "90>140/4@0 140/4@8"
--                         ramps from 90 to 140 up to the next tempo
--   TANDREL_METERS        "N/D@QUARTER ..."     e.g. "3/4@0 4/4@3"
--   TANDREL_START         first sample of the export
--   TANDREL_LENGTH        samples to export
--   TANDREL_PRESET        optional: the label of a preset to load after the plug-in is added
--   TANDREL_PARAMETERS    optional "NAME=VALUE,..." set on the plug-in's automatable parameters
--                         after that
--   TANDREL_PROBE         optional: only print the plug-in's parameters (no export)
--   TANDREL_RELOAD        optional: save, close and load the session again before the export,
--                         printing the parameters as Ardour shows them after the reload

-- Reading the environment and making the session are shared with the other Ardour scripts.
local shared = dofile ((debug.getinfo (1, "S").source:match ("^@(.*/)") or "./") .. "session_on_dummy_backend.lua")
local env = shared.env

local rate = 48000
local dir = env ("TANDREL_CASE_DIR")
local cycle = tonumber (env ("TANDREL_CYCLE", "1024"))
local start = tonumber (env ("TANDREL_START", "0"))
local length = tonumber (env ("TANDREL_LENGTH"))

local session = shared.create_session (dir, "case", rate, cycle)

-- The tempo map. Positions are in quarter notes, so that they mean the same in every meter.
local map = Temporal.TempoMap.fetch_writable ()
local function at_quarter (q)
	if q == 0 then return Temporal.timepos_t (0) end
	return Temporal.timepos_t.from_ticks (math.floor (q * Temporal.ticks_per_beat + 0.5))
end
-- Meters first: a tempo point keeps its bar and beat when a meter is set after it, so a tempo
-- set at quarter 6 under the default 4/4 would move to quarter 5 once the song turns 3/4. A
-- ramp's rate, though, is worked out only when a meter is set, so the meters are set again.
local function set_meters ()
	for n, d, q in env ("TANDREL_METERS"):gmatch ("(%d+)/(%d+)@([%d%.]+)") do
		map:set_meter (Temporal.Meter (tonumber (n), tonumber (d)), at_quarter (tonumber (q)))
	end
end
set_meters ()
for bpm, to, note, q in env ("TANDREL_TEMPOS"):gmatch ("([%d%.]+)>?([%d%.]*)/(%d+)@([%d%.]+)") do
	local final = to ~= "" and tonumber (to) or tonumber (bpm)
	map:set_tempo (Temporal.Tempo (tonumber (bpm), final, tonumber (note)), at_quarter (tonumber (q)))
end
set_meters ()
Temporal.TempoMap.update (map)
map = nil

local routes, bus, plugin = shared.add_bus_with_plugin (session)
local automatable = plugin:to_automatable ()

-- The plug-in's automatable parameters as Ardour shows them: "name value" lines.
local function parameters ()
	local found = {}
	for param in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (param, false)
		if not control:isnil () then
			found[#found + 1] = { name = control:name (), control = control }
		end
	end
	return found
end

local function print_parameters (label)
	for _, p in ipairs (parameters ()) do
		print (string.format ("parameter %s %s %.6g", label, p.name:gsub (" ", "_"), p.control:get_value ()))
	end
end

print_parameters ("added")

-- A factory preset chosen in Ardour, as its preset menu does: what Ardour shows after it.
local preset_name = os.getenv ("TANDREL_PRESET")
if preset_name ~= nil and preset_name ~= "" then
	local instance = plugin:to_insert ():plugin (0)
	local preset = instance:preset_by_label (preset_name)
	assert (preset and preset.valid, "no preset named " .. preset_name)
	assert (instance:load_preset (preset), "the preset does not load")
	print_parameters ("preset")
end

local wanted = os.getenv ("TANDREL_PARAMETERS") or ""
for name, value in wanted:gmatch ("([^=,]+)=([^,]+)") do
	local done = false
	for _, p in ipairs (parameters ()) do
		if p.name == name then
			p.control:set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
			done = true
		end
	end
	assert (done, "no parameter named " .. name)
end

local function export_range ()
	-- Ardour's grid over the exported range: the exact time of every beat, in samples with their
	-- fraction, with its bar and beat. Beats are walked in the musical time of the map (whole
	-- ticks), and each is turned into superclock time by the map itself (bbt_at() of a sample
	-- rounds to a tick, this does not); a superclock is a 5880th of a sample at 48 kHz, so a click
	-- can be held to a sample of the beat's exact time, not of a sample the beat was rounded to.
	-- A beat lasts a note of the meter in force from it on: meter_at() of the very tick a meter
	-- starts on answers the meter before it (a 4/4 to 7/8 change would step a quarter into the
	-- 7/8 bar, where bbt_at() already counts eighths), so the tick after it is asked.
	local grid = io.open (dir .. "/grid.txt", "w")
	local read = Temporal.TempoMap.read ()
	-- The distance from the session's start to a beat is counted in superclocks ("a<count>@a0").
	local zero = Temporal.timepos_t (0)
	local superclocks_per_sample = Temporal.superclock_ticks_per_second () / rate
	local function exact_sample (at)
		return tonumber (zero:distance (at):str ():match ("^a(%-?%d+)")) / superclocks_per_sample
	end
	local last = start + length
	local ticks = 0
	while true do
		local at = Temporal.timepos_t.from_ticks (ticks)
		local sample = at:samples ()
		if sample >= last then break end
		local bbt = read:bbt_at (at)
		if sample >= start then
			grid:write (string.format ("%.4f %d %d\n", exact_sample (at), bbt.bars, bbt.beats))
		end
		ticks = ticks + Temporal.ticks_per_beat * 4 // read:meter_at (Temporal.timepos_t.from_ticks (ticks + 1)):note_value ()
	end
	grid:close ()

	-- A float WAV without dither: the clicks' first samples stay exact.
	local export = session:simple_export ()
	export:set_name ("clicks")
	export:set_folder (dir)
	export:set_range (start, start + length)
	assert (export:set_preset (env ("TANDREL_EXPORT_PRESET")), "the export preset is missing")
	assert (export:run_export (), "the export failed")
	print ("exported")
	-- Deactivating is when the plug-ins write down what they recorded: ardour7-lua may crash
	-- on its way out, before it gets to that.
	plugin:deactivate ()
	-- Ardour 7.3 may have corrupted its heap during the export, whatever the plug-in (it
	-- happens with its own a-reverb too); freeing the export is where glibc usually notices.
	-- Collected now, after everything this script reports, while the session is still whole.
	export = nil
	collectgarbage ()
end

-- Lets go of every object of the session this script holds before the session goes. Ardour
-- destroys what Lua still holds when Lua collects it: a route, a plug-in or an export kept past
-- close_session() is destroyed later inside a freed session, which corrupts the heap (valgrind
-- shows a route's destructor reading the deleted session) and kills ardour7-lua at random.
local function release_session_objects ()
	routes, bus, plugin, automatable = nil, nil, nil, nil
	collectgarbage ()
	collectgarbage ()
end

if os.getenv ("TANDREL_RELOAD") ~= nil then
	session:save_state ("", false, false, false, false, false)
	release_session_objects ()
	close_session ()
	session = load_session (dir .. "/session", "case")
	assert (session, "the session does not load again")
	for r in session:get_routes ():iter () do
		local p = r:nth_plugin (0)
		if not p:isnil () then
			plugin = p
			automatable = p:to_automatable ()
		end
	end
	print_parameters ("reloaded")
end

-- After a reload the export plays what the reloaded session holds.
if os.getenv ("TANDREL_PROBE") == nil then
	export_range ()
end

release_session_objects ()
close_session ()
quit ()
