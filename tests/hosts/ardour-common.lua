-- Shared by the Ardour host checks (run by scripts/test-hosts.sh through ardourN-lua): the plug-in
-- in each format as Ardour names it, a session on the Dummy backend and a track.
KLEV = {
  formats = {
    { name = "LV2", type = ARDOUR.PluginType.LV2, id = os.getenv ("KLEV_LV2_URI") },
    { name = "VST3", type = ARDOUR.PluginType.VST3, id = os.getenv ("KLEV_VST3_UID") },
  },
  work = os.getenv ("KLEV_HOST_WORK"),
}

-- Ardour 8's Lua has no os.exit: an error ends the script there.
function KLEV.fail (message)
  print ("FAIL " .. message)
  if os.exit then os.exit (1) end
  error (message)
end

function KLEV.start ()
  AudioEngine:set_backend ("None (Dummy)", "", "")
  AudioEngine:start (false)
end

function KLEV.new_session (name)
  local s = create_session (KLEV.work .. "/" .. name, name, 48000)
  if not s then KLEV.fail ("cannot create the session " .. name) end
  return s
end

function KLEV.new_track (s, name)
  return s:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
end

-- The plug-in in the given format on the track, first in its chain, running.
function KLEV.add_plugin (s, track, format)
  local p = ARDOUR.LuaAPI.new_plugin (s, format.id, format.type, "")
  if p:isnil () then KLEV.fail (format.name .. ": Ardour does not find the plug-in " .. format.id) end
  track:add_processor_by_index (p, 0, nil, true)
  p:activate ()
  return p
end

function KLEV.save (s)
  s:save_state ("", false, false, false, false, false)
end

local function pairs_of (text)
  local values = {}
  for id, value in string.gmatch (text, "(%w+)=([-%d.]+)") do values[id] = tonumber (value) end
  return values
end

-- The parameters' ids in the order hosts list them.
KLEV.parameters = { "bypass", "type", "drive", "tone", "flutter", "autogain", "mix", "out" }

-- Ardour's controls for the LV2's parameter ports (7 is PluginAutomation, keyed by the port's
-- index), by parameter id: a port's name, lower case without spaces, starts with its id ("Auto
-- Gain", "Output").
function KLEV.lv2_controls (processor)
  local controls = {}
  for index = 0, 63 do
    local c = processor:to_automatable ():automation_control (Evoral.Parameter (7, 0, index), false)
    if not c:isnil () then
      local name = string.lower (string.gsub (c:name (), " ", ""))
      for _, id in ipairs (KLEV.parameters) do
        if string.sub (name, 1, #id) == id then controls[id] = c end
      end
    end
  end
  return controls
end

-- Sets the plug-in through Ardour's own controls: KLEV_SETTINGS holds "id=plain value" pairs, as
-- the LV2's ports take them; Ardour's VST3 controls take 0..1, which KLEV_SETTINGS_NORMALISED gives.
function KLEV.apply_settings (processor, format)
  if format.name == "LV2" then
    local controls = KLEV.lv2_controls (processor)
    for id, value in pairs (pairs_of (os.getenv ("KLEV_SETTINGS"))) do
      if not controls[id] then KLEV.fail ("LV2: Ardour shows no control for " .. id) end
      controls[id]:set_value (value, PBD.GroupControlDisposition.NoGroup)
    end
  else
    local values = pairs_of (os.getenv ("KLEV_SETTINGS_NORMALISED"))
    for index, id in ipairs (KLEV.parameters) do
      if values[id] then ARDOUR.LuaAPI.set_processor_param (processor, index - 1, values[id]) end
    end
  end
end
