#include "klev/NameDialogWindow.h"

#include "klev/NativeWindow.h"
#include "klev/Palette.h"

namespace klev
{
namespace
{
/** Physical pixels per unit of the component's own coordinates, with every transform, the desktop
    scale and the window's own scale counted. */
float physicalScale (const juce::Component& component)
{
    auto scale = juce::Component::getApproximateScaleFactorForComponent (&component)
                 * juce::Desktop::getInstance().getGlobalScaleFactor();
    if (auto* peer = component.getPeer())
        scale *= (float) peer->getPlatformScaleFactor();
    return scale;
}
} // namespace

/** The dialog's top-level window: the box, scaled to look as large as it would inside the editor. */
class NameDialogWindow::Window final : public juce::Component
{
public:
    explicit Window (NameDialogWindow& ownerToUse)
        : owner (ownerToUse)
    {
        setName (owner.dialog.titleLabel.getText()); // the window's title, for the window manager
        setOpaque (true);
        setWantsKeyboardFocus (false);
        addAndMakeVisible (owner.dialog);
    }

    ~Window() override { removeChildComponent (&owner.dialog); }

    /** Puts the window on the desktop, a dialog of the editor's top window, and shows it. */
    void open()
    {
        // Made unmapped, so that the window manager reads what kind of window it is when it maps it.
        addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        NativeWindow::makeDialogFor (*this, owner.editor);
        fitOver (owner.editor);
        setVisible (true);
        takeKeyboard();
    }

    void takeKeyboard()
    {
        // The window manager focuses a new dialog itself; without one, nobody would.
        if (isShowing())
            NativeWindow::takeFocus (*this);
        owner.dialog.field.grabKeyboardFocus();
    }

    void paint (juce::Graphics& g) override { g.fillAll (kBg); }

    // Mapped on the screen: the first moment the keyboard can be asked for.
    void broughtToFront() override { takeKeyboard(); }

    void userTriedToCloseWindow() override { owner.dialog.cancel(); }

private:
    void fitOver (juce::Component& editor)
    {
        auto* peer = getPeer();
        const auto ownUnit =
            getDesktopScaleFactor() * (peer != nullptr ? (float) peer->getPlatformScaleFactor() : 1.0f);
        const auto scale = physicalScale (editor) / juce::jmax (0.01f, ownUnit);
        owner.dialog.setBounds (0, 0, NameDialog::boxWidth, NameDialog::boxHeight);
        owner.dialog.setTransform (juce::AffineTransform::scale (scale));
        const auto size = (owner.dialog.getLocalBounds().toFloat() * scale)
                              .getSmallestIntegerContainer()
                              .withPosition (0, 0);
        setBounds (size.withCentre (editor.getScreenBounds().getCentre()));
    }

    NameDialogWindow& owner;
};

NameDialogWindow::NameDialogWindow (juce::Component& editorToCover,
                                    const juce::String& title,
                                    const juce::String& suggestion,
                                    NameDialog::TryName tryName)
    : editor (editorToCover)
    , dialog (title, suggestion, std::move (tryName))
{
    dialog.onClose = [this] { closed(); };
    setWantsKeyboardFocus (false);
    setBounds (editor.getLocalBounds());
    editor.addAndMakeVisible (this);
    toFront (false);

    window = std::make_unique<Window> (*this);
    window->open();
}

NameDialogWindow::~NameDialogWindow()
{
    window.reset();
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

juce::Component* NameDialogWindow::getDialogWindow() noexcept
{
    return window.get();
}

void NameDialogWindow::raise()
{
    if (window == nullptr)
        return;
    window->toFront (true);
    window->takeKeyboard();
}

void NameDialogWindow::closed()
{
    // Unmapped now, so the window manager hands the focus back at once; the window itself goes
    // with this, as its own key or click is still being handled.
    if (window != nullptr)
        window->setVisible (false);
    setVisible (false);
    if (auto callback = std::move (onClose))
        callback();
}

void NameDialogWindow::paint (juce::Graphics& g)
{
    g.fillAll (kBg.withAlpha (0.72f));
}

void NameDialogWindow::mouseDown (const juce::MouseEvent&)
{
    // The panel under the cover stays still; the dialog comes back to the front.
    raise();
}

void NameDialogWindow::parentSizeChanged()
{
    setBounds (editor.getLocalBounds());
}
} // namespace klev
