ardour {
	["type"]    = "dsp",
	name        = "Sorvel Test Source",
	category    = "Utility",
	license     = "AGPL-3.0-or-later",
	author      = "Sorvel",
	description = [[The input of Sorvel's Ardour tests: a constant level on both channels, so
that what Sorvel makes of it is its gain alone, whenever Ardour runs it; and, switched on,
note-ons at fixed session samples, each marked by one silent sample at its own place.]]
}

-- An audio track hands its two channels in (replaced here); a MIDI track
-- hands MIDI in and gets the level and the notes out.
function dsp_ioconfig ()
	return {
		{ audio_in = 2, audio_out = 2 },
		{ audio_in = 0, audio_out = 2, midi_in = 1, midi_out = 1 },
	}
end

function dsp_params ()
	return {
		{ ["type"] = "input", name = "Notes", min = 0, max = 1, default = 0, toggled = true },
	}
end

-- The level is ArdourSession.cpp's; the notes are placed by the session's
-- position as Ardour's Lua reports it, and the tests find them by their marks.
local level = 0.5
local notes = { 60000, 99000, 150000 }
local noteLength = 2400

function dsp_run (ins, outs, n_samples)
	local marks = {}
	if type (midiout) == "table" and Session:transport_rolling () and CtrlPorts:array ()[1] > 0.5 then
		local pos = Session:transport_sample ()
		local m = 1
		for _, at in ipairs (notes) do
			if at >= pos and at < pos + n_samples then
				midiout[m] = { time = at - pos + 1, data = { 0x90, 60, 100 } }
				marks[at - pos + 1] = true
				m = m + 1
			end
			if at + noteLength >= pos and at + noteLength < pos + n_samples then
				midiout[m] = { time = at + noteLength - pos + 1, data = { 0x80, 60, 0 } }
				m = m + 1
			end
		end
	end
	for c = 1, #outs do
		local o = outs[c]:array ()
		for i = 1, n_samples do
			o[i] = marks[i] and 0 or level
		end
	end
end
