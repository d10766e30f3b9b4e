-- A user preset the plug-in saved (KLEV_USER_PRESET, in ~/.vst3/presets) looked up by its name in the
-- VST3's preset list, the one Ardour's plug-in window offers, and loaded; the session is saved for
-- the checker to read the values from it.
dofile (os.getenv ("KLEV_HOSTS_DIR") .. "/ardour-common.lua")
KLEV.start ()
local s = KLEV.new_session ("user-preset")
local name = os.getenv ("KLEV_USER_PRESET")
local format = KLEV.formats[2]
local track = KLEV.new_track (s, format.name)
local plugin = KLEV.add_plugin (s, track, format):to_insert ():plugin (0)
local preset = plugin:preset_by_label (name)
if not preset then KLEV.fail ("VST3: no preset called " .. name) end
print ("FOUND " .. preset.uri .. (preset.user and " (user)" or " (factory)"))
if not plugin:load_preset (preset) then KLEV.fail ("VST3: cannot load " .. name) end
ARDOUR.LuaAPI.wait_for_process_callback (20, 2000)
KLEV.save (s)
close_session ()
