-- Ardour lists the factory presets in each format and loads every one (a load that never returns
-- fails the run by its time limit), then saves the session with KLEV_CHECK_PRESET loaded, for the
-- checker to read the plug-in's own state and Ardour's controls from it. Also prints what Ardour's
-- generic controls for the LV2's properties show then.
dofile (os.getenv ("KLEV_HOSTS_DIR") .. "/ardour-common.lua")
KLEV.start ()
local s = KLEV.new_session ("presets")
local check = os.getenv ("KLEV_CHECK_PRESET")

for _, format in ipairs (KLEV.formats) do
  local track = KLEV.new_track (s, format.name)
  local processor = KLEV.add_plugin (s, track, format)
  local plugin = processor:to_insert ():plugin (0)
  local labels = {}
  for preset in plugin:get_info ():get_presets (false):iter () do
    table.insert (labels, preset.label)
  end
  print ("PRESETS " .. format.name .. " " .. #labels)
  table.insert (labels, check) -- last, so that the session keeps it
  for _, label in ipairs (labels) do
    local preset = plugin:preset_by_label (label)
    if not preset then KLEV.fail (format.name .. ": no preset record for " .. label) end
    if not plugin:load_preset (preset) then KLEV.fail (format.name .. ": loading " .. label .. " failed") end
    ARDOUR.LuaAPI.wait_for_process_callback (2, 1000)
  end
  print ("LOADED " .. format.name .. " " .. #labels)
  if format.name == "LV2" then
    ARDOUR.LuaAPI.wait_for_process_callback (20, 2000)
    for symbol, control in pairs (KLEV.lv2_property_controls (processor)) do
      print ("PROPERTY " .. symbol .. " " .. control:get_value ())
    end
  end
end
ARDOUR.LuaAPI.wait_for_process_callback (20, 2000)
KLEV.save (s)
close_session ()
