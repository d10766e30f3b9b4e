-- A session with the plug-in in each format, set through Ardour's own controls, saved and closed;
-- then, with KLEV_PHASE=reopen, loaded again and saved once more, so that what the session holds
-- afterwards is what the plug-in restored.
dofile (os.getenv ("KLEV_HOSTS_DIR") .. "/ardour-common.lua")
KLEV.start ()

if os.getenv ("KLEV_PHASE") == "reopen" then
  local s = load_session (KLEV.work .. "/session", "session")
  if not s then KLEV.fail ("cannot reopen the session") end
  ARDOUR.LuaAPI.wait_for_process_callback (20, 2000)
  KLEV.save (s)
  close_session ()
  print ("REOPENED")
  return
end

local s = KLEV.new_session ("session")
for _, format in ipairs (KLEV.formats) do
  KLEV.apply_settings (KLEV.add_plugin (s, KLEV.new_track (s, format.name), format), format)
end
ARDOUR.LuaAPI.wait_for_process_callback (20, 2000)
KLEV.save (s)
close_session ()
print ("SAVED")
