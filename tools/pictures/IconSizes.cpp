// klev-icons: writes the application icon at the desktop's usual sizes, each shrunk from the logo,
// into a hicolor icon theme folder: OUT/NxN/apps/NAME.png.
#include <cstdio>

#include "tools/pictures/AreaDownscale.h"

// Needs at least five arguments, the program's name included, and ends with 2 for bad usage or 1
// for a failure. Sizes are handled in the order given, so icons written before a bad size stay on
// disk.
int main (int argc, char* argv[])
{
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: klev-icons LOGO.png OUT-FOLDER NAME SIZE...\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto logo = juce::ImageFileFormat::loadFrom (here.getChildFile (argv[1]));
    // One number stands for both sides of an icon, so the logo has to be square.
    if (! logo.isValid() || logo.getWidth() != logo.getHeight())
    {
        std::fprintf (stderr, "klev-icons: %s is not a square image\n", argv[1]);
        return 1;
    }
    const auto folder = here.getChildFile (argv[2]);
    for (int i = 4; i < argc; ++i)
    {
        // Text that doesn't begin with a number gives 0 and is refused below. A size above the
        // logo's width is refused too, as logos are only shrunk.
        const auto size = juce::String (argv[i]).getIntValue();
        if (size <= 0 || size > logo.getWidth())
        {
            std::fprintf (stderr,
                          "klev-icons: no %s pixel icon from a %d pixel logo\n",
                          argv[i],
                          logo.getWidth());
            return 1;
        }
        const auto name = juce::String (size) + "x" + juce::String (size);
        const auto file = folder.getChildFile (name + "/apps/" + juce::String (argv[3]) + ".png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream appends to a file that exists, so the old icon has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.failedToOpen() || ! png.writeImageToStream (areaDownscale (logo, size), out))
        {
            std::fprintf (stderr, "klev-icons: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
