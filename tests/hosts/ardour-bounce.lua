-- Records a sine sweep from the Dummy backend's generator, then bounces the take through the
-- plug-in in each format, set as in KLEV_SETTINGS. Prints the take's and each bounce's files,
-- for the runner to hold the bounces to klev-render on the take.
dofile (os.getenv ("KLEV_HOSTS_DIR") .. "/ardour-common.lua")
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_device_name ("Sine Sweep")
AudioEngine:start (false)
local s = KLEV.new_session ("bounce")
local take_track = KLEV.new_track (s, "Take")
take_track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
s:maybe_enable_record (false)
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
-- Requests take effect some cycles later, and the take's region is made once the butler has dealt
-- with the stop: on a busy machine either can take longer than a fixed count of cycles.
local function wait_until (done)
  for _ = 1, 200 do
    if done () then return true end
    ARDOUR.LuaAPI.wait_for_process_callback (10, 1000)
  end
  return false
end
wait_until (function () return s:transport_rolling () end)
ARDOUR.LuaAPI.wait_for_process_callback (150, 10000)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait_until (function () return not s:transport_rolling () end)
local take = nil
wait_until (function ()
  for region in take_track:playlist ():region_list ():iter () do take = region end
  return take ~= nil and take:length ():samples () > 0
end)
take_track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
if not take or take:length ():samples () <= 0 then KLEV.fail ("nothing recorded") end
local function files_of (region)
  local paths = {}
  for channel = 0, region:to_audioregion ():n_channels () - 1 do
    table.insert (paths, region:source (channel):to_filesource ():path ())
  end
  return table.concat (paths, "|")
end
print ("TAKE " .. files_of (take))

-- Each format in turn on the take's own track: a bounce runs the track's playlist through it.
for _, format in ipairs (KLEV.formats) do
  local processor = KLEV.add_plugin (s, take_track, format)
  KLEV.apply_settings (processor, format)
  ARDOUR.LuaAPI.wait_for_process_callback (20, 2000)
  -- The take itself, without the 64-sample fades Ardour gives a new region.
  take:to_audioregion ():set_fade_in_active (false)
  take:to_audioregion ():set_fade_out_active (false)
  local bounced = take_track:bounce_range (take:position ():samples (), take:position ():samples () + take:length ():samples (),
                                           ARDOUR.InterThreadInfo (), processor, true, "bounce-" .. format.name)
  if bounced:isnil () then KLEV.fail (format.name .. ": the bounce made no region") end
  print ("BOUNCE " .. format.name .. " " .. files_of (bounced))
  take_track:remove_processor (processor, nil, true)
end
-- The LV2 once more at each other quality: presets whose state carries it (KLEV_QUALITY_PRESETS,
-- labels separated by "|"), each loaded over the same settings.
for label in string.gmatch (os.getenv ("KLEV_QUALITY_PRESETS") or "", "[^|]+") do
  local format = KLEV.formats[1]
  local processor = KLEV.add_plugin (s, take_track, format)
  KLEV.apply_settings (processor, format)
  local plugin = processor:to_insert ():plugin (0)
  local preset = plugin:preset_by_label (label)
  if not preset or not plugin:load_preset (preset) then KLEV.fail ("LV2: cannot load " .. label) end
  ARDOUR.LuaAPI.wait_for_process_callback (20, 2000) -- past the quality's fade
  local bounced = take_track:bounce_range (take:position ():samples (), take:position ():samples () + take:length ():samples (),
                                           ARDOUR.InterThreadInfo (), processor, true, "bounce-quality")
  if bounced:isnil () then KLEV.fail (label .. ": the bounce made no region") end
  print ("BOUNCE QUALITY " .. label .. "|" .. files_of (bounced))
  take_track:remove_processor (processor, nil, true)
end
close_session ()
