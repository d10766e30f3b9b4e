-- Every factory preset (KLEV_PRESET_NAMES, one name a line) looked up by its name in the plug-in's
-- own preset list, the one Ardour's plug-in window offers, and loaded, in each format (a load that
-- never returns fails the run by its time limit); then the session is saved with KLEV_CHECK_PRESET
-- loaded, for the checker to read the plug-in's own state and Ardour's controls from it. Also prints
-- how many presets Ardour's plug-in info lists, and what Ardour's controls for the LV2's ports
-- show then.
dofile (os.getenv ("KLEV_HOSTS_DIR") .. "/ardour-common.lua")
KLEV.start ()
local s = KLEV.new_session ("presets")
local check = os.getenv ("KLEV_CHECK_PRESET")
local names = {}
for name in string.gmatch (os.getenv ("KLEV_PRESET_NAMES") or "", "[^\n]+") do table.insert (names, name) end

for _, format in ipairs (KLEV.formats) do
  local track = KLEV.new_track (s, format.name)
  local processor = KLEV.add_plugin (s, track, format)
  local plugin = processor:to_insert ():plugin (0)
  local listed = 0
  for _ in plugin:get_info ():get_presets (false):iter () do listed = listed + 1 end
  print ("INFO " .. format.name .. " " .. listed)
  local found, loaded = 0, 0
  for _, name in ipairs (names) do
    local preset = plugin:preset_by_label (name)
    if not preset then
      print ("MISSING " .. format.name .. " " .. name)
    else
      found = found + 1
      if plugin:load_preset (preset) then loaded = loaded + 1 else print ("NOT LOADED " .. format.name .. " " .. name) end
      ARDOUR.LuaAPI.wait_for_process_callback (2, 1000)
    end
  end
  print ("FOUND " .. format.name .. " " .. found)
  print ("LOADED " .. format.name .. " " .. loaded)
  -- Last, so that the session keeps it.
  local preset = plugin:preset_by_label (check)
  if not preset or not plugin:load_preset (preset) then KLEV.fail (format.name .. ": cannot load " .. check) end
  print ("RECORD " .. format.name .. " " .. preset.uri .. (preset.user and " (user)" or " (factory)"))
  if format.name == "LV2" then
    ARDOUR.LuaAPI.wait_for_process_callback (20, 2000)
    for id, control in pairs (KLEV.lv2_controls (processor)) do
      print ("CONTROL " .. id .. " " .. control:get_value ())
    end
  end
end
ARDOUR.LuaAPI.wait_for_process_callback (20, 2000)
KLEV.save (s)
close_session ()
