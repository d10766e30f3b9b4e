// Stopping a render with Ctrl-C or a kill: no half-written file may stay behind, an existing
// output stays as it was, and the renderer dies of the signal as any interrupted program does
// (so a shell sees 128 + the signal's number).
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/RenderTestSupport.h"

extern char** environ;

using namespace render_test;

namespace
{
/** Starts klev-render with the signals it is sent at their defaults, whatever the test runner
    ignores, and its output thrown away. */
pid_t startRenderer (const juce::StringArray& args)
{
    std::vector<std::string> strings{KLEV_RENDER_PATH};
    for (const auto& arg : args)
        strings.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults, none;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGINT);
    sigaddset (&defaults, SIGTERM);
    sigemptyset (&none);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    if (posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    return pid;
}

int temporaries (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, "*_temp*");
}
} // namespace

TEST (RenderInterrupt, aSignalMidRenderRemovesTheTemporaryFilesAndEndsWithThatSignal)
{
    TempFolder temp;
    // Long enough, with one-sample blocks, that the render is still running when the signal comes.
    writeAudio (temp / "long.wav", noise (1, 48000 * 60, 0.5f, 7), 48000.0, 16);
    writeAudio (temp / "long2.wav", noise (1, 48000 * 60, 0.5f, 8), 48000.0, 16);
    const auto out = temp.dir.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());

    struct Case
    {
        int signal;
        juce::StringArray args;
    };
    const Case cases[] = {
        {SIGINT, {temp.path ("long.wav"), "-o", out.getChildFile ("single.wav").getFullPathName()}},
        {SIGTERM, {temp.path ("long.wav"), "-o", out.getChildFile ("single.flac").getFullPathName()}},
        {SIGINT, {temp.path ("long.wav"), temp.path ("long2.wav"), "-d", out.getFullPathName(), "-j", "2"}},
    };
    const juce::String previous ("an earlier render");
    ASSERT_TRUE (out.getChildFile ("single.wav").replaceWithText (previous));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (strsignal (c.signal)) + ": " + c.args.joinIntoString (" "));
        auto args = c.args;
        args.addArray ({"--block", "1", "--type", "Tube"});
        const auto pid = startRenderer (args);
        ASSERT_GT (pid, 0);

        // Once a temporary output exists the render is under way.
        for (int waited = 0; temporaries (out) == 0 && waited < 6000; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_GT (temporaries (out), 0) << "the render never started writing";
        kill (pid, c.signal);

        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        ASSERT_TRUE (WIFSIGNALED (status)) << "exited normally with " << WEXITSTATUS (status);
        EXPECT_EQ (WTERMSIG (status), c.signal);

        EXPECT_EQ (temporaries (out), 0);
        EXPECT_EQ (out.getChildFile ("single.wav").loadFileAsString(), previous);
        EXPECT_FALSE (out.getChildFile ("single.flac").exists());
        EXPECT_FALSE (out.getChildFile ("long-klev.wav").exists());
        EXPECT_FALSE (out.getChildFile ("long2-klev.wav").exists());
    }
}
