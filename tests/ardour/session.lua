-- Drives one Ardour session for Sorvel's tests, headless (ardour7-lua, the
-- Dummy backend). The arguments are steps, run in order:
--   new:FOLDER                 create a session (48 kHz) in FOLDER
--   open:FOLDER                load the session saved in FOLDER
--   tempo:BEAT:BPM             a tempo from quarter note BEAT on (4/4)
--   track:audio|track:midi     a stereo track with the test source on it
--   plugin:lv2|plugin:vst3     Sorvel after the source
--   notes                      the source sends its note-ons
--   param:LABEL:VALUE          a control input of Sorvel, found by its label,
--                              set as the host sets a port
--   params                     list Sorvel's control inputs
--   export:FILE:START:LENGTH   Ardour's export of the session's output, START
--                              in samples, or bBEAT for a quarter note
--   latency                    print the session's latencies (all 0 here)
--   save | close
-- "session-steps-done" ends the output when every step has run.

local rate = 48000
local trackName = "Sorvel test"

local function track ()
	local r = Session:route_by_name (trackName)
	assert (not r:isnil (), "no test track")
	return r
end

local function processor (name)
	local r = track ()
	local i = 0
	while true do
		local p = r:nth_processor (i)
		if p:isnil () then break end
		if p:display_name () == name then return p end
		i = i + 1
	end
	error ("no processor " .. name .. " on the test track")
end

local function sorvelPlugin ()
	return processor ("Sorvel"):to_insert ():plugin (0)
end

-- Sorvel's control inputs, each with the number set_processor_param takes
-- for it: the count of control ports before it, outputs (latency) included.
local function controlInputs ()
	local plugin = sorvelPlugin ()
	local list = {}
	local controls = 0
	for j = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (j) then
			if plugin:parameter_is_input (j) then
				local _, t = plugin:get_parameter_descriptor (j, ARDOUR.ParameterDescriptor ())
				list[#list + 1] = { label = plugin:parameter_label (j), descriptor = t[2], which = controls }
			end
			controls = controls + 1
		end
	end
	return list
end

local function beatPosition (beat)
	return Temporal.timepos_t.from_ticks (math.floor (beat * Temporal.ticks_per_beat + 0.5))
end

local function samplesOf (text)
	if text:sub (1, 1) == "b" then
		return beatPosition (tonumber (text:sub (2))):samples ()
	end
	return math.floor (tonumber (text))
end

local steps = {}

function steps.new (folder)
	assert (create_session (folder, "sorvel", rate), "cannot create the session")
	-- The Dummy backend's ports have latencies of their own (272 samples out
	-- here), which the export compensates, or in some runs does not, shifting
	-- the plug-ins' timeline against the file. Nothing here needs the backend's
	-- ports: connected to none (the configuration asks Ardour not to connect
	-- them), the session has no latency at all.
	Session:master_out ():output ():disconnect_all (nil)
end

function steps.open (folder)
	assert (load_session (folder, "sorvel"), "cannot open the session")
end

function steps.tempo (beat, bpm)
	local map = Temporal.TempoMap.fetch_writable ()
	map:set_tempo (Temporal.Tempo (tonumber (bpm), tonumber (bpm), 4), beatPosition (tonumber (beat)))
	Temporal.TempoMap.update (map)
end

function steps.track (kind)
	local list
	if kind == "audio" then
		list = Session:new_audio_track (2, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order,
		                                ARDOUR.TrackMode.Normal, false)
	elseif kind == "midi" then
		list = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		                               ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), false,
		                               ARDOUR.PluginInfo (), nil, nil, 1, trackName,
		                               ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false)
	else
		error ("unknown track kind " .. kind)
	end
	assert (list:size () == 1, "no track made")
	track ():input ():disconnect_all (nil)
	local source = ARDOUR.LuaAPI.new_luaproc (Session, "Sorvel Test Source")
	assert (not source:isnil (), "the test source is not installed")
	assert (track ():add_processor_by_index (source, 0, nil, true) == 0, "cannot add the test source")
end

function steps.plugin (format)
	local plugin
	if format == "lv2" then
		plugin = ARDOUR.LuaAPI.new_plugin (Session, "urn:ostrakel:sorvel", ARDOUR.PluginType.LV2, "")
	elseif format == "vst3" then
		plugin = ARDOUR.LuaAPI.new_plugin (Session, "Sorvel", ARDOUR.PluginType.VST3, "")
	else
		error ("unknown format " .. format)
	end
	assert (not plugin:isnil (), "Ardour does not find Sorvel's " .. format)
	assert (track ():add_processor_by_index (plugin, 1, nil, true) == 0, "cannot add Sorvel")
	print ("plugin " .. format .. " " .. sorvelPlugin ():unique_id ())
end

function steps.notes ()
	assert (ARDOUR.LuaAPI.set_processor_param (processor ("Sorvel Test Source"), 0, 1))
end

function steps.params ()
	for _, c in ipairs (controlInputs ()) do
		print (string.format ("control %d %s %g %g %g", c.which, c.label, c.descriptor.lower,
		                      c.descriptor.upper, c.descriptor.normal))
	end
end

function steps.param (label, value)
	for _, c in ipairs (controlInputs ()) do
		if c.label == label then
			assert (ARDOUR.LuaAPI.set_processor_param (processor ("Sorvel"), c.which, tonumber (value)),
			        "cannot set " .. label)
			local now = ARDOUR.LuaAPI.get_processor_param (processor ("Sorvel"), c.which)
			assert (math.abs (now - tonumber (value)) < 1e-6, label .. " reads back " .. tostring (now))
			print (string.format ("set %s = %s", label, value))
			return
		end
	end
	error ("Sorvel has no control input labelled " .. label)
end

function steps.export (file, start, length)
	assert (Session:worst_output_latency () == 0 and Session:worst_input_latency () == 0,
	        "the session has latency: " .. Session:worst_output_latency () .. " out, "
	        .. Session:worst_input_latency () .. " in")
	local folder, name = file:match ("^(.*)/([^/]+)%.wav$")
	assert (folder, "export wants FOLDER/NAME.wav")
	local from = samplesOf (start)
	local export = Session:simple_export ()
	export:set_name (name)
	export:set_folder (folder)
	export:set_range (from, from + math.floor (tonumber (length)))
	assert (export:set_preset ("3c0e3f0a-5a4e-4d0b-9a53-7b0d6cb1e5a1"), "no export preset")
	assert (export:check_outputs (), "nothing to export")
	assert (export:run_export (), "the export failed")
	print (string.format ("exported %s from %d", file, from))
end

function steps.latency ()
	local r = track ()
	print (string.format ("latency preroll %d output %d input %d route %d track-playback %d track-signal %d",
	                      Session:worst_latency_preroll (), Session:worst_output_latency (),
	                      Session:worst_input_latency (), Session:worst_route_latency (),
	                      r:playback_latency (false), r:signal_latency ()))
end

function steps.save ()
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save")
end

function steps.close ()
	close_session ()
end

for _, step in ipairs (arg) do
	local words = {}
	for w in (step .. ":"):gmatch ("([^:]*):") do words[#words + 1] = w end
	local run = steps[words[1]]
	assert (run, "unknown step " .. step)
	run (table.unpack (words, 2))
end
print ("session-steps-done")
