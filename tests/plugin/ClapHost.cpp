/*
 * Loads a CLAP plug-in with dlopen and plays the host's part for tests. A Bundle opens the library
 * and fetches its factory; an Instance creates a plug-in from it and must be destroyed before the
 * Bundle, whose destructor calls deinit. The plug-in calls back through the clap_host table, whose
 * host_data leads to the Instance. Processing calls go to the AudioThread while the caller waits,
 * so the two threads take turns. Requests for a restart or a main-thread callback are noted and
 * acted on later, except in the mode that restarts inside the call.
 */
#include "tests/plugin/ClapHost.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <dlfcn.h>

namespace clap_test_host
{
namespace
{
/** The file dlopen loads: the .clap itself on Linux, the binary inside the bundle on macOS. */
std::string binaryPath (const std::string& bundlePath)
{
    const std::filesystem::path path (bundlePath);
    // A bundle Name.clap resolves to Name.clap/Contents/MacOS/Name, since stem() drops the
    // extension.
    if (std::filesystem::is_directory (path))
        return (path / "Contents" / "MacOS" / path.stem()).string();
    return bundlePath;
}

// Presents a vector of events to the plug-in through CLAP's two callbacks, which get back to it by
// way of ctx. It borrows the vector, which must stay alive and unchanged until the plug-in's call
// returns.
struct InputEvents
{
    const std::vector<clap_event_param_value>* events;

    static uint32_t size (const clap_input_events* list)
    {
        return (uint32_t) static_cast<const InputEvents*> (list->ctx)->events->size();
    }

    static const clap_event_header* get (const clap_input_events* list, uint32_t index)
    {
        return &(*static_cast<const InputEvents*> (list->ctx)->events)[index].header;
    }
};

// The plug-in may send gestures or values back (from its editor); this host has no use for them.
bool dropOutputEvent (const clap_output_events*, const clap_event_header*)
{
    return true;
}

Instance& instanceOf (const clap_host* host)
{
    // The plug-in is given the address of host, and host_data holds this, so an Instance must stay
    // where it was constructed.
    return *static_cast<Instance*> (host->host_data);
}
} // namespace

Bundle::Bundle (const std::string& path)
{
    library = dlopen (binaryPath (path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = dlerror();
        return;
    }
    entry = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version)
        || ! entry->init (path.c_str()))
    {
        error = "no usable clap_entry in " + path;
        // Cleared so that the destructor does not call deinit after an init that failed or never
        // ran. A missing factory leaves entry set, as init has succeeded by then.
        entry = nullptr;
        return;
    }
    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        error = "no plug-in factory in " + path;
}

Bundle::~Bundle()
{
    if (entry != nullptr)
        entry->deinit();
    // The library stays loaded: JUCE inside it may still have statics and threads to wind down.
}

AudioThread::AudioThread()
    : thread (
        [this]
        {
            // The mutex is held while a job runs and released just inside wait, so a job that
            // called run would block itself for good. Testing pending before leaving means that a
            // job already handed over is still done when stopping is set.
            std::unique_lock<std::mutex> held (lock);
            for (;;)
            {
                changed.wait (held, [this] { return pending != nullptr || stopping; });
                if (pending == nullptr)
                    return;
                (*pending)();
                // Clearing pending is the signal that the job is done; run waits for it on the
                // same condition variable.
                pending = nullptr;
                changed.notify_all();
            }
        })
{
}

AudioThread::~AudioThread()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void AudioThread::run (const std::function<void()>& job)
{
    std::unique_lock<std::mutex> held (lock);
    // A pointer to the caller's function is enough because run returns after the job has finished.
    // One thread may call run at a time, as a second would overwrite pending.
    pending = &job;
    changed.notify_all();
    changed.wait (held, [this] { return pending == nullptr; });
}

Instance::Instance (const Bundle& bundle, const char* pluginId)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "klev-test-host";
    host.vendor = "Tarnwick";
    host.url = "";
    host.version = "1.0";
    // Identifiers are compared by content, as the plug-in's strings live in its own library. Null
    // tells it that this host lacks the extension.
    host.get_extension = [] (const clap_host* h, const char* id) -> const void*
    {
        auto& self = instanceOf (h);
        if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
            return &self.threadCheck;
        if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
            return &self.hostLatency;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)
            return &self.hostGui;
        return nullptr;
    };
    host.request_restart = [] (const clap_host* h)
    {
        auto& self = instanceOf (h);
        self.restartRequested = true;
        self.restartFromCallback();
    };
    host.request_process = [] (const clap_host*) {};
    host.request_callback = [] (const clap_host* h) { instanceOf (h).callbackRequested = true; };
    threadCheck.is_main_thread = [] (const clap_host* h)
    { return std::this_thread::get_id() == instanceOf (h).mainThread; };
    threadCheck.is_audio_thread = [] (const clap_host* h)
    { return std::this_thread::get_id() == instanceOf (h).audioThread.id(); };
    // An embedding host's window: it takes whatever size the editor asks for.
    hostGui.resize_hints_changed = [] (const clap_host*) {};
    hostGui.request_resize = [] (const clap_host* h, uint32_t width, uint32_t height)
    {
        instanceOf (h).requestedWidth = width;
        instanceOf (h).requestedHeight = height;
        return true;
    };
    hostGui.request_show = [] (const clap_host*) { return true; };
    hostGui.request_hide = [] (const clap_host*) { return true; };
    hostGui.closed = [] (const clap_host*, bool) {};
    hostLatency.changed = [] (const clap_host* h)
    {
        auto& self = instanceOf (h);
        ++self.latencyChanges;
        self.restartFromCallback();
    };

    // The table is complete by now, which it must be: create_plugin and init may already call
    // back.
    if (! bundle.isLoaded())
        return;
    plugin = bundle.getFactory()->create_plugin (bundle.getFactory(), &host, pluginId);
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        // CLAP wants a plug-in whose init failed to be destroyed and not used further; the null
        // pointer then keeps the destructor from touching it.
        plugin->destroy (plugin);
        plugin = nullptr;
    }
    if (plugin != nullptr)
        params = static_cast<const clap_plugin_params*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy (plugin);
}

bool Instance::activate (double sampleRate, uint32_t maxBlockSize)
{
    deactivate();
    // Kept for restart, which may run before plugin->activate has returned.
    activeRate = sampleRate;
    activeMaxBlock = maxBlockSize;
    activating = true;
    active = plugin->activate (plugin, sampleRate, 1, maxBlockSize);
    activating = false;
    runMainThreadCallback();
    // A request made during a restart sets the flag again, since it is cleared first. A plug-in
    // that asks each time gets four restarts; the fifth request sets runawayRestarts and ends the
    // loop.
    for (int inARow = 0; restartPending; ++inARow)
    {
        restartPending = false;
        if (inARow == 4)
        {
            runawayRestarts = true;
            break;
        }
        restart();
    }
    return active;
}

// In a mode other than these two nothing is restarted; the request shows in restartRequested or
// latencyChanges alone.
void Instance::restartFromCallback()
{
    if (restarts == Restarts::afterTheCall)
        restartPending = true;
    else if (restarts == Restarts::insideTheCall)
        restart();
}

void Instance::restart()
{
    constexpr int deepestSane = 4;
    // Guards against endless recursion: in the insideTheCall mode, activate can ask for a restart,
    // which calls activate again. With restartDepth at 4 the next one is refused and flagged.
    if (restartDepth >= deepestSane)
    {
        runawayRestarts = true;
        return;
    }
    ++restartDepth;
    deepestRestart = std::max (deepestRestart, restartDepth);
    // As a host sees it, a plug-in it called activate on is active, returned or not.
    if (active || activating)
        plugin->deactivate (plugin);
    activating = true;
    active = plugin->activate (plugin, activeRate, 1, activeMaxBlock);
    activating = false;
    --restartDepth;
}

void Instance::runMainThreadCallback()
{
    if (callbackRequested)
        plugin->on_main_thread (plugin);
    callbackRequested = false;
}

// stop_processing belongs to the audio thread and must come before the plug-in's deactivate. The
// two flags make a repeated call do nothing, which activate and the destructor rely on.
void Instance::deactivate()
{
    if (processing)
        audioThread.run ([this] { plugin->stop_processing (plugin); });
    processing = false;
    if (active)
        plugin->deactivate (plugin);
    active = false;
}

uint32_t Instance::latency() const
{
    const auto* ext = static_cast<const clap_plugin_latency*> (extension (CLAP_EXT_LATENCY));
    return ext != nullptr ? ext->get (plugin) : 0;
}

uint32_t Instance::tail() const
{
    const auto* ext = static_cast<const clap_plugin_tail*> (extension (CLAP_EXT_TAIL));
    return ext != nullptr ? ext->get (plugin) : 0;
}

const void* Instance::extension (const char* id) const
{
    return plugin->get_extension (plugin, id);
}

uint32_t Instance::parameterCount() const
{
    return params != nullptr ? params->count (plugin) : 0;
}

clap_param_info Instance::parameterInfo (uint32_t index) const
{
    clap_param_info info{};
    params->get_info (plugin, index, &info);
    return info;
}

double Instance::value (clap_id id) const
{
    double v = -1.0;
    params->get_value (plugin, id, &v);
    return v;
}

std::string Instance::valueToText (clap_id id, double v) const
{
    char text[CLAP_NAME_SIZE] = {};
    if (! params->value_to_text (plugin, id, v, text, sizeof (text)))
        return {};
    return text;
}

double Instance::textToValue (clap_id id, const std::string& text) const
{
    double v = -1.0;
    params->text_to_value (plugin, id, text.c_str(), &v);
    return v;
}

// Events keep the order of changes, and CLAP wants them sorted by time, so callers must list
// changes by rising offset. An id the plug-in does not report keeps a null cookie.
std::vector<clap_event_param_value> Instance::toEvents (const std::vector<ParamChange>& changes) const
{
    std::vector<clap_event_param_value> events;
    for (const auto& change : changes)
    {
        clap_event_param_value event{};
        event.header.size = sizeof (event);
        event.header.time = change.offset;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.param_id = change.id;
        // The cookie a host caches from get_info; -1 means "any" for the other fields.
        for (uint32_t i = 0; i < parameterCount(); ++i)
            if (const auto info = parameterInfo (i); info.id == change.id)
                event.cookie = info.cookie;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = change.value;
        events.push_back (event);
    }
    return events;
}

// Sends parameter changes without audio, on the calling thread, which CLAP allows while the
// plug-in is not active.
void Instance::flush (const std::vector<ParamChange>& changes)
{
    const auto events = toEvents (changes);
    InputEvents context{&events};
    const clap_input_events in{&context, &InputEvents::size, &InputEvents::get};
    const clap_output_events out{nullptr, &dropOutputEvent};
    params->flush (plugin, &in, &out);
}

clap_process_status Instance::process (float* left,
                                       float* right,
                                       uint32_t numSamples,
                                       const std::vector<ParamChange>& changes)
{
    // start_processing is left until the first block after activate(), and runs on the audio
    // thread as CLAP requires.
    if (! processing)
        audioThread.run ([this] { processing = plugin->start_processing (plugin); });

    const auto events = toEvents (changes);
    InputEvents context{&events};
    const clap_input_events in{&context, &InputEvents::size, &InputEvents::get};
    const clap_output_events out{nullptr, &dropOutputEvent};

    // In place, as many hosts do: the input and output buffers are the same memory.
    float* channels[2] = {left, right};
    clap_audio_buffer input{};
    input.data32 = channels;
    input.channel_count = 2;
    clap_audio_buffer output = input;

    clap_process process{};
    process.steady_time = steadyTime;
    // Must not exceed the block size given to activate.
    process.frames_count = numSamples;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = &in;
    process.out_events = &out;
    steadyTime += numSamples;
    clap_process_status status = CLAP_PROCESS_ERROR;
    audioThread.run ([&] { status = plugin->process (plugin, &process); });
    runMainThreadCallback();
    return status;
}

std::vector<uint8_t> Instance::saveState() const
{
    const auto* state = static_cast<const clap_plugin_state*> (extension (CLAP_EXT_STATE));
    std::vector<uint8_t> bytes;
    if (state == nullptr)
        return bytes;
    clap_ostream stream{&bytes,
                        [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
                        {
                            auto& out = *static_cast<std::vector<uint8_t>*> (s->ctx);
                            const auto* first = static_cast<const uint8_t*> (data);
                            out.insert (out.end(), first, first + size);
                            return (int64_t) size;
                        }};
    // A failed save gives an empty vector, the same as a missing state extension, rather than half
    // a state.
    if (! state->save (plugin, &stream))
        bytes.clear();
    return bytes;
}

bool Instance::loadState (const std::vector<uint8_t>& bytes)
{
    const auto* state = static_cast<const clap_plugin_state*> (extension (CLAP_EXT_STATE));
    if (state == nullptr)
        return false;
    // A stream that hands the bytes out in small reads, as a host reading a project file may.
    struct Reader
    {
        const std::vector<uint8_t>* bytes;
        size_t position;
    } reader{&bytes, 0};
    clap_istream stream{
        &reader,
        [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& r = *static_cast<Reader*> (s->ctx);
            // At most 7 bytes a call: 20 bytes asked for in large reads arrive as 7, 7, 6 and then
            // 0, which marks the end of the stream.
            const auto n = std::min<size_t> ({(size_t) size, r.bytes->size() - r.position, 7});
            std::memcpy (buffer, r.bytes->data() + r.position, n);
            r.position += n;
            return (int64_t) n;
        }};
    return state->load (plugin, &stream);
}
} // namespace clap_test_host
