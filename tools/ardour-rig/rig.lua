-- The rig's hook inside Ardour: called on Ardour's GUI thread every 100 ms (ui_scripts.py installs it).
-- It builds the session once (a MIDI track "velmo" with Velmo between two MIDI loggers, the looping region on it,
-- the loop range), then waits for the file "go" (the rig opens Velmo's window meanwhile), plays the
-- loop, picks presets the way Ardour's preset box does (the plug-in's load_preset on this thread), and after the
-- asked number of passes stops the transport and writes "done". Everything it does goes to "hook.log" with
-- g_get_monotonic_time's microseconds; what Velmo receives and sends, as two MIDI loggers on its track (before and
-- after it) saw it, goes to "midi.txt".
--
-- Parameters come from the Lua file named by VELMO_RIG_PARAMS:
-- { dir, smf, presets = {...}, pick_every, pick_first, pick_at, passes, plugin }.

local params = nil
local phase = "wait-session"
local busy = false
local log_file = nil
local started_us = 0
local stop_us = 0
local passes = 0
local last_sample = -1
local next_pick_us = 0
local pick_index = 0
local picked_at_pass = -1
local ticks = 0
local last_tick_us = 0
local loggers = {} -- { name, shmem, read, capacity } for the MIDI loggers before and after Velmo
local midi_file = nil

local function now_us ()
	return ARDOUR.LuaAPI.monotonic_time ()
end

local function log (text)
	if log_file == nil then return end
	log_file:write (string.format ("%d %s\n", now_us (), text))
	log_file:flush ()
end

local function write_file (name, text)
	local f = io.open (params.dir .. "/" .. name, "w")
	f:write (text)
	f:close ()
end

local function file_exists (name)
	local f = io.open (params.dir .. "/" .. name, "r")
	if f == nil then return false end
	f:close ()
	return true
end

local function velmo_info ()
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.name == "Velmo" and p.type == ARDOUR.PluginType.VST3 then return p end
	end
	return nil
end

local function velmo_plugin ()
	local route = Session:route_by_name ("velmo")
	if route:isnil () then return nil end
	for i = 0, 8 do
		local processor = route:nth_plugin (i)
		if processor:isnil () then return nil end
		local plugin = processor:to_insert ():plugin (0)
		if plugin:name () == "Velmo" then return plugin end
	end
	return nil
end

-- Velmo's input and output, as the loggers on its track saw them: "<in|out> <engine sample> <transport> <bytes>".
local function drain_loggers ()
	for _, logger in ipairs (loggers) do
		local written = logger.shmem:atomic_get_int (0)
		if written - logger.read > logger.capacity then
			midi_file:write (string.format ("# lost %s %d\n", logger.name, written - logger.read - logger.capacity))
			logger.read = written - logger.capacity
		end
		local buffer = logger.shmem:to_int (1):array ()
		while logger.read < written do
			local base = (logger.read % logger.capacity) * 6
			local line = string.format ("%s %d %d", logger.name, buffer[base + 1], buffer[base + 2])
			for j = 1, math.min (3, buffer[base + 6]) do
				line = line .. string.format (" %02x", buffer[base + 2 + j])
			end
			midi_file:write (line .. "\n")
			logger.read = logger.read + 1
		end
	end
	midi_file:flush ()
end

local function add_logger (route, index, name)
	local processor = ARDOUR.LuaAPI.new_luaproc (Session, "Velmo Rig MIDI Logger")
	if processor:isnil () then error ("no MIDI logger script") end
	route:add_processor_by_index (processor, index, nil, true)
	local shmem = processor:to_insert ():plugin (0):to_luaproc ():shmem ()
	table.insert (loggers, { name = name, shmem = shmem, read = shmem:atomic_get_int (0), capacity = 8192 })
end

local function import_keys (track)
	local files = C.StringVector ()
	files:push_back (params.smf)
	local position = Temporal.timepos_t (0)
	Editor:do_import (files, Editing.ImportDistinctFiles, Editing.ImportToTrack, ARDOUR.SrcQuality.SrcBest,
		ARDOUR.MidiTrackNameSource.SMFTrackName, ARDOUR.MidiTempoMapDisposition.SMFTempoIgnore,
		position, ARDOUR.PluginInfo (), track, false)
end

local function setup ()
	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local info = velmo_info ()
	if info == nil then
		log ("error no-velmo-plugin")
		write_file ("status", "error: Ardour lists no VST3 plug-in named Velmo\n")
		phase = "failed"
		return
	end
	log ("velmo-plugin " .. info.unique_id .. " " .. info.path)

	-- Without the plug-in (the rig's baseline) the "velmo" track only plays the region through the loggers.
	local tracks = Session:new_midi_track (midi, midi, false, params.plugin and info or ARDOUR.PluginInfo (), nil, nil, 1, "velmo",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	local velmo = tracks:front ()

	-- Loggers on Velmo's track: one before Velmo (what it receives), one after it (what it sends).
	add_logger (velmo, 1, "out")
	add_logger (velmo, 0, "in")
	for i = 0, 8 do
		local processor = velmo:nth_processor (i)
		if processor:isnil () then break end
		log (string.format ("processor %d %s", i, processor:display_name ()))
	end

	-- Velmo's MIDI output leaves the track through a MIDI port of its own.
	local output = velmo:output ()
	if output:n_ports ():n_midi () == 0 then
		output:add_port ("", nil, ARDOUR.DataType ("midi"))
	end
	log (string.format ("velmo-output audio=%d midi=%d", output:n_ports ():n_audio (), output:n_ports ():n_midi ()))

	-- The region is imported, cut to 5 s and put back at the start.
	import_keys (velmo:to_track ())
	local loop_end = math.floor (Session:nominal_sample_rate () * 5)
	local imported = nil
	local playlist = velmo:to_track ():playlist ()
	for region in playlist:region_list ():iter () do
		if imported == nil then imported = region end
	end
	if imported == nil then error ("the MIDI file was not imported") end
	imported:set_length (Temporal.timecnt_t (loop_end))
	imported:set_position (Temporal.timepos_t (0))
	for region in playlist:region_list ():iter () do
		log (string.format ("region %s position=%d length=%d", region:name (), region:position ():samples (),
			region:length ():samples ()))
	end

	Editor:set_loop_range (Temporal.timepos_t (0), Temporal.timepos_t (loop_end), "rig loop")
	local loop = Session:locations ():auto_loop_location ()
	if loop then
		log (string.format ("loop %d %d", loop:start ():samples (), loop:_end ():samples ()))
	end

	-- The state Velmo has now, saved by Ardour under the first preset name; the other presets are files the rig
	-- put in Ardour's VST3 preset folder.
	local plugin = velmo_plugin ()
	if plugin == nil then
		params.presets = {}
		params.pick_every = 0
	end
	local saved = plugin and plugin:save_preset (params.presets[1])
	log ("saved-preset " .. tostring (params.presets[1]) .. " " .. tostring (saved and saved.uri or "?"))
	for _, name in ipairs (params.presets) do
		local record = plugin:preset_by_label (name)
		log (string.format ("preset %s valid=%s", name, tostring (record ~= nil and record.valid)))
	end

	Session:save_state ("", false, false, false, false, false)
	write_file ("status", "ready\n")
	log ("ready")
	phase = "wait-go"
end

local function pick (sample)
	local plugin = velmo_plugin ()
	pick_index = pick_index % #params.presets + 1
	local name = params.presets[pick_index]
	local record = plugin:preset_by_label (name)
	local before_us = now_us ()
	local ok = record ~= nil and record.valid and plugin:load_preset (record)
	local after_us = now_us ()
	-- The pass (wraps counted so far) and the transport position as this thread last saw them, read together.
	log (string.format ("pick %s ok=%s pass=%d transport=%d start_us=%d end_us=%d", name, tostring (ok), passes,
		sample, before_us, after_us))
end

local function run ()
	local sample = Session:transport_sample ()
	if last_sample >= 0 and sample < last_sample then
		passes = passes + 1
		log (string.format ("wrap %d transport=%d xruns=%d", passes, sample, Session:get_xrun_count ()))
	end
	last_sample = sample

	-- One wrap more than the releases asked for, and a second into the pass after it: the last release's pass is
	-- bounded by the next pass's note-ons.
	if passes > params.passes and sample > Session:nominal_sample_rate () then
		Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
		log ("stop")
		stop_us = now_us ()
		phase = "stopping"
		return
	end

	if params.pick_every > 0 and now_us () >= next_pick_us then
		pick (sample)
		next_pick_us = next_pick_us + math.floor (params.pick_every * 1e6)
	end
	-- Or once a pass, at the first tick past a place in the loop (just before the release, to aim at it).
	if params.pick_at >= 0 and picked_at_pass ~= passes and sample >= params.pick_at * Session:nominal_sample_rate () then
		picked_at_pass = passes
		pick (sample)
	end
end

local function tick ()
	if phase == "wait-session" then
		if Session == nil then return end
		local params_path = os.getenv ("VELMO_RIG_PARAMS")
		params = loadfile (params_path) ()
		log_file = io.open (params.dir .. "/hook.log", "a")
		midi_file = io.open (params.dir .. "/midi.txt", "w")
		midi_file:write (string.format ("# rate %d\n", Session:nominal_sample_rate ()))
		log ("session " .. Session:name () .. " rate=" .. tostring (Session:nominal_sample_rate ()))
		phase = "setup"
		return
	end
	if phase == "setup" then
		-- A few ticks after the session is shown, so that the editor and the plug-in scan have settled.
		ticks = ticks + 1
		if ticks < 20 then return end
		setup ()
		return
	end
	if phase == "wait-go" then
		if not file_exists ("go") then return end
		log ("go")
		Session:reset_xrun_count ()
		Session:request_play_loop (true, true)
		started_us = now_us ()
		next_pick_us = started_us + math.floor (params.pick_first * 1e6)
		phase = "run"
		return
	end
	if phase == "run" then
		run ()
	end
	if midi_file ~= nil then drain_loggers () end
	if phase == "stopping" and now_us () > stop_us + 500000 then
		write_file ("status", "done\n")
		phase = "done"
	end
end

return function (signal, ref, ...)
	-- Ardour's import iterates the GUI's main loop, which runs this timer again: one tick at a time.
	if busy then return end
	-- A tick much later than 100 ms after the last one: the GUI thread (Velmo's message thread while its window is
	-- open) was held that long.
	local now = now_us ()
	if phase == "run" and last_tick_us > 0 and now - last_tick_us > 250000 then
		log (string.format ("stall %.0f ms pass=%d transport=%d", (now - last_tick_us) / 1000, passes,
			Session:transport_sample ()))
	end
	last_tick_us = now
	busy = true
	local ok, err = pcall (tick)
	busy = false
	if not ok then
		if log_file ~= nil then log ("error " .. tostring (err)) end
		if params ~= nil then write_file ("status", "error: " .. tostring (err) .. "\n") end
		phase = "failed"
	end
end
