ardour {
	["type"]    = "dsp",
	name        = "Velmo Rig MIDI Logger",
	category    = "Utility",
	license     = "MIT",
	author      = "Velmo",
	description = [[Passes MIDI through and keeps every event, with the engine's sample position, for the rig's hook]]
}

-- The events go into the instance's shared memory, read on Ardour's GUI thread by the rig's hook:
-- int 0 counts the events written so far; slot i (from 0) holds, at 1 + 6 * (i % capacity):
-- the engine's position of the event (samples processed before the cycle plus the event's offset, modulo 2^31),
-- the transport position at the cycle, and up to three bytes (-1 for a byte the event lacks).

local capacity = 8192
local fields = 6

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 }, }
end

function dsp_init (rate)
	self:shmem ():allocate (1 + capacity * fields)
	self:shmem ():atomic_set_int (0, 0)
end

function dsp_configure (ins, outs)
	n_out = outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)

	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib == ARDOUR.ChanMapping.Invalid then return end

	local written = self:shmem ():atomic_get_int (0)
	local buffer = self:shmem ():to_int (1):array ()
	local cycle = Session:engine ():processed_samples ()
	local transport = Session:transport_sample ()
	for _, e in pairs (bufs:get_midi (ib):table ()) do
		local base = (written % capacity) * fields
		local bytes = e:buffer ():array ()
		buffer[base + 1] = (cycle + e:time ()) % 2147483648
		buffer[base + 2] = transport
		for j = 1, 3 do
			buffer[base + 2 + j] = j <= e:size () and bytes[j] or -1
		end
		buffer[base + 6] = e:size ()
		written = written + 1
	end
	self:shmem ():atomic_set_int (0, written)
end
