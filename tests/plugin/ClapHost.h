#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <clap/clap.h>

/** A minimal CLAP host for tests: loads a bundle through the CLAP C API alone, creates one
    instance, activates it, sends parameter values as CLAP events and runs stereo blocks. As hosts
    do, it calls the plug-in from two threads: the main thread (the one that made the instance)
    for everything but processing, and an audio thread of its own for start_processing, process
    and stop_processing; its thread checks answer truthfully. */
namespace clap_test_host
{
/** The loaded bundle: its entry, initialised once, and its plug-in factory. */
class Bundle
{
public:
    explicit Bundle (const std::string& path);
    ~Bundle();
    Bundle (const Bundle&) = delete;
    Bundle& operator= (const Bundle&) = delete;

    bool isLoaded() const noexcept { return factory != nullptr; }
    const clap_plugin_factory* getFactory() const noexcept { return factory; }
    /** Another factory the entry offers (get_factory), or nullptr. */
    const void* getFactory (const char* id) const
    {
        return entry != nullptr ? entry->get_factory (id) : nullptr;
    }
    const std::string& getError() const noexcept { return error; }

private:
    void* library = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    std::string error;
};

/** The ID of the plug-in the bundle holds. */
inline constexpr const char* klevPluginId = "com.tarnwick.klevsaturation";

#ifdef KLEV_CLAP_PATH
/** The built CLAP, loaded once for the whole test program. */
inline const Bundle& bundle()
{
    static const Bundle loaded (KLEV_CLAP_PATH);
    return loaded;
}
#endif

/** A parameter change at a sample offset in a block, as a host's automation sends it. */
struct ParamChange
{
    clap_id id;
    double value; // plain value, in the parameter's own range
    uint32_t offset = 0;
};

/** A thread that runs one job at a time for its caller, who waits for it: the host's audio
    thread. */
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();
    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    void run (const std::function<void()>& job);
    std::thread::id id() const noexcept { return thread.get_id(); }

private:
    std::mutex lock;
    std::condition_variable changed;
    const std::function<void()>* pending = nullptr;
    bool stopping = false;
    std::thread thread;
};

/** One plug-in instance with its host. */
class Instance
{
public:
    Instance (const Bundle& bundle, const char* pluginId);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isCreated() const noexcept { return plugin != nullptr; }

    bool activate (double sampleRate, uint32_t maxBlockSize);
    void deactivate();
    uint32_t latency() const;
    uint32_t tail() const;

    uint32_t parameterCount() const;
    clap_param_info parameterInfo (uint32_t index) const;
    double value (clap_id id) const;
    std::string valueToText (clap_id id, double value) const;
    double textToValue (clap_id id, const std::string& text) const;

    /** Sets parameters while no block runs (params.flush), e.g. before activation. */
    void flush (const std::vector<ParamChange>& changes);

    /** Runs one block in place on two channels, with the changes as input events. */
    clap_process_status
        process (float* left, float* right, uint32_t numSamples, const std::vector<ParamChange>& changes);

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& state);

    /** The plug-in's own extension, or nullptr. */
    const void* extension (const char* id) const;

    /** The plug-in itself, for calls into an extension. */
    const clap_plugin* get() const noexcept { return plugin; }

    /** What the plug-in told the host: a restart request (e.g. for a new latency, which CLAP lets
        change only while activating) and latency changes. */
    std::atomic<bool> restartRequested = false;
    int latencyChanges = 0;
    /** The last size the editor asked its window to take (gui's request_resize). */
    uint32_t requestedWidth = 0, requestedHeight = 0;

    /** How this host answers latency.changed() and request_restart: not at all (the tests
        restart themselves), by deactivating and activating the plug-in inside the call, even
        during its activate, or right after the plug-in's call has returned. The deepest nesting
        of restarts is kept; past a few restarts in a row the host stops and counts the plug-in
        as runaway. */
    enum class Restarts
    {
        never,
        insideTheCall,
        afterTheCall
    };
    Restarts restarts = Restarts::never;
    int deepestRestart = 0;
    bool runawayRestarts = false;

private:
    std::vector<clap_event_param_value> toEvents (const std::vector<ParamChange>& changes) const;

    void runMainThreadCallback();
    void restartFromCallback();
    void restart();

    clap_host host{};
    clap_host_thread_check threadCheck{};
    clap_host_latency hostLatency{};
    clap_host_gui hostGui{};
    const std::thread::id mainThread = std::this_thread::get_id();
    AudioThread audioThread;
    std::atomic<bool> callbackRequested = false;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    bool active = false, activating = false, restartPending = false;
    double activeRate = 0.0;
    uint32_t activeMaxBlock = 0;
    int restartDepth = 0;
    bool processing = false;
    int64_t steadyTime = 0;
};
} // namespace clap_test_host
