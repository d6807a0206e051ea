/*
 * Connects the preset header's knobs, buttons and preset browser to callbacks set by the owner,
 * then lays them out and paints the plaque and branding behind them. The constructor wires each
 * control; a preset picked in the browser or reached with an arrow goes through onFileSelected,
 * which asks onPresetSelected to load it. That result decides where the arrows step from next: the
 * file that failed, or else the browser's current file. resized() stores the planned layout and
 * areas, and paint() and the quote button's visibility depend on them.
 */
#include "header/PresetHeader.h"

#include "controls/EmbeddedImages.h"
#include "controls/WindowAlerts.h"
#include "header/BrandingArtwork.h"
#include "header/ExternalQuoteFile.h"
#include "persistence/VelmoPaths.h"
#include "playback/PlaybackEngine.h"

#include <cmath>

namespace
{
const juce::String kPresetWildcard ("*.vlmp");

// One for every header; it outlives them all.
PresetHeaderBrowserLookAndFeel& browserLookAndFeel()
{
    static PresetHeaderBrowserLookAndFeel lookAndFeel;
    return lookAndFeel;
}

// Puts a plus sign on upward shifts only, as the number brings its own minus: 3 gives "+3 st", 0
// gives "0 st" and -2 gives "-2 st".
juce::String transposeText (int semitones)
{
    return (semitones > 0 ? "+" : "") + juce::String (semitones) + " st";
}
} // namespace

bool PresetHeader::shouldShowStandaloneControls()
{
    return juce::JUCEApplicationBase::isStandaloneApp();
}

PresetHeader::PresetHeader (bool standalone) : standaloneControls (standalone)
{
    // Trimmed because paintBranding scales by the image's full width and height; a transparent
    // margin would make the visible artwork smaller and off centre.
    appIconSource = trimTransparentMargin (loadEmbeddedImage ("velmo_header_app_icon.png"));
    signatureSource = trimTransparentMargin (loadEmbeddedImage ("velmo_header_signature.png"));

    tempoKnob.setRange (40.0, 200.0, 1.0);
    // Set silently and before onValueChange exists, so no engine hears of this value here;
    // setPlaybackEngine passes it on later.
    tempoKnob.setValue (120.0, juce::dontSendNotification);
    tempoKnob.setLabelFn (
        "Tempo", [] (int value) { return juce::String (value); }, true);
    tempoKnob.setTooltip ("Tempo");
    tempoKnob.onValueChange = [this] (int value)
    {
        // The knob works without an engine too: onTempoChanged still runs, and the value waits in
        // the knob until an engine is set.
        if (playbackEngine != nullptr)
            playbackEngine->setTempo (value);
        if (onTempoChanged)
            onTempoChanged();
    };

    transposeKnob.setRange (-7.0, 7.0, 1.0);
    transposeKnob.setValue (0.0, juce::dontSendNotification);
    transposeKnob.setLabelFn ("Transpose", transposeText, true);
    transposeKnob.setTooltip ("Transpose");
    // Unlike the tempo, the transposition does not go to the engine from here; the owner gets the
    // value and has to apply it.
    transposeKnob.onValueChange = [this] (int value)
    {
        if (onTransposeChanged)
            onTransposeChanged (value);
    };

    panicButton.setIcon (loadEmbeddedImage ("panic_icon.png"));
    keyboardButton.setIcon (loadEmbeddedImage ("keyboard_icon.png"));
    keyboardButton.setToggleState (false, juce::dontSendNotification);
    saveButton.setTooltip ("Save Preset");
    saveButton.setIcon (loadEmbeddedImage ("save_icon.png"));
    loadButton.setTooltip ("Load Preset");
    loadButton.setIcon (loadEmbeddedImage ("load_icon.png"));

    panicButton.onClick = [this]
    {
        if (onPanic)
            onPanic();
    };
    keyboardButton.onClick = [this]
    {
        if (onKeyboardToggled)
            onKeyboardToggled (keyboardButton.getToggleState());
    };
    saveButton.onClick = [this]
    {
        if (onSavePreset)
            onSavePreset();
    };
    loadButton.onClick = [this]
    {
        if (onLoadPreset)
            onLoadPreset();
    };
    quoteButton.onClick = [this] { showRandomExternalQuote(); };
    previousButton.onClick = [this] { stepToNeighbour (-1); };
    nextButton.onClick = [this] { stepToNeighbour (1); };
    // The return value tells the browser whether the file was taken. A file that onPresetSelected
    // refuses becomes the arrows' starting point without being made the selection. With no
    // callback set, the file counts as taken.
    presetBrowser.onFileSelected = [this] (const juce::File& file)
    {
        if (onPresetSelected && !onPresetSelected (file))
        {
            notePresetThatDidNotLoad (file);
            return false;
        }
        // The arrows step on from the preset just taken.
        selectPresetByFile (file);
        return true;
    };
    presetBrowser.onInitializeRequested = [this] { requestInitializePreset(); };

    auto& browserButton = presetBrowser.getButton();
    browserButton.setLookAndFeel (&browserLookAndFeel());
    browserButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    browserButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    browserButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black.withAlpha (0.88f));
    browserButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black.withAlpha (0.88f));
    browserButton.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    presetBrowser.rootDirectory = VelmoPaths::getPresetsDirectory();
    presetBrowser.wildcard = kPresetWildcard;
    // Only marks the list as stale; the constructor does not call refreshList itself.
    // refreshPresetList, stepToNeighbour and showPreset do so when they need the files.
    presetBrowser.needsRefresh = true;

    // Added hidden, unlike the controls that both kinds of header show. The tempo knob and
    // keyboard button get their visibility from standaloneControls below, while the quote button
    // stays hidden until it is unlocked and has an icon area.
    addChildComponent (tempoKnob);
    addAndMakeVisible (transposeKnob);
    addAndMakeVisible (panicButton);
    addChildComponent (keyboardButton);
    addChildComponent (quoteButton);
    addAndMakeVisible (presetBrowser);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);
    tempoKnob.setVisible (standaloneControls);
    keyboardButton.setVisible (standaloneControls);
    updateNavButtons();
}

PresetHeader::~PresetHeader()
{
    // Matches the setLookAndFeel call in the constructor, so the shared look-and-feel is no longer
    // referenced by a button that is about to go.
    presetBrowser.getButton().setLookAndFeel (nullptr);
}

// The notification type goes straight to the button, so a caller mirroring a state held elsewhere
// can pass dontSendNotification and not be called back through onKeyboardToggled.
void PresetHeader::setKeyboardInputEnabled (bool on, juce::NotificationType notification)
{
    keyboardButton.setToggleState (on, notification);
}

// Keeps a plain pointer and does not own the engine: it must stay alive until another engine or
// null is set here. A new engine takes the knob's tempo at once, so with an untouched knob it
// starts at 120.
void PresetHeader::setPlaybackEngine (PlaybackEngine* engine)
{
    playbackEngine = engine;
    if (playbackEngine != nullptr)
        playbackEngine->setTempo ((int) tempoKnob.getValue());
}

//======================================================================================================================
// Presets

void PresetHeader::refreshPresetList()
{
    // The folder is asked for on each refresh, so a changed presets directory is picked up. The
    // list is marked stale only when the folder or wildcard really differs.
    const auto folder = VelmoPaths::getPresetsDirectory();
    if (presetBrowser.rootDirectory != folder)
    {
        presetBrowser.rootDirectory = folder;
        presetBrowser.needsRefresh = true;
    }
    if (presetBrowser.wildcard != kPresetWildcard)
    {
        presetBrowser.wildcard = kPresetWildcard;
        presetBrowser.needsRefresh = true;
    }
    presetBrowser.refreshList();
    updateNavButtons();
}

// Gives the file the arrows count from. With A, B and C listed and A loaded, a failed B becomes
// the origin, so the next step goes to C instead of trying B again. Once the failed file leaves
// the list or failedPick is reset, the browser's current file counts again.
juce::File PresetHeader::stepOrigin() const
{
    if (presetBrowser.indexOf (failedPick) >= 0)
        return failedPick;
    return presetBrowser.getCurrentFile();
}

void PresetHeader::updateNavButtons()
{
    // An origin that is not in the list gives a negative index and disables both arrows. With
    // three files, index 0 allows only next and index 2 only previous. The size is cast before
    // subtracting, so an empty list gives -1 and not a huge unsigned number.
    const int index = presetBrowser.indexOf (stepOrigin());
    previousButton.setEnabled (index > 0);
    nextButton.setEnabled (index >= 0 && index < (int) presetBrowser.getFiles().size() - 1);
}

// Leaves the browser's selection alone, since the earlier preset is still the loaded one; only the
// arrows' origin moves.
void PresetHeader::notePresetThatDidNotLoad (const juce::File& file)
{
    failedPick = file;
    updateNavButtons();
}

// Takes -1 or 1 from the arrows. A stale list is rescanned first, because the index of the origin
// and its neighbour must come from the same list.
void PresetHeader::stepToNeighbour (int offset)
{
    if (presetBrowser.needsRefresh)
        presetBrowser.refreshList();

    const auto& files = presetBrowser.getFiles();
    // Past a file that did not load, not back onto it.
    if (const int current = presetBrowser.indexOf (stepOrigin()); current >= 0)
    {
        const auto index = current + offset;
        // Checked although the arrows are disabled at the ends: the rescan above may have
        // shortened or reordered the list since they were last updated.
        if (index >= 0 && index < (int) files.size())
        {
            // A copy: loading the preset may rescan the list under our feet.
            const auto neighbour = files[(size_t) index];
            // Sent with notification so that onFileSelected runs and loads the preset; that
            // handler then records either the new selection or the failure.
            presetBrowser.selectFile (neighbour, juce::sendNotification);
        }
    }
    // Runs even when no step was possible, so the arrows match a list that was just rescanned.
    updateNavButtons();
}

void PresetHeader::selectPresetByFile (const juce::File& file)
{
    // Must be cleared before the arrows are updated, or stepOrigin would go on returning the
    // failed file while it is still listed.
    failedPick = juce::File();
    // Silent, because this only shows a preset already taken. It is also called from
    // onFileSelected, where a notification would ask for the same load again.
    presetBrowser.selectFile (file, juce::dontSendNotification);
    updateNavButtons();
}

void PresetHeader::selectPresetByName (const juce::String& name)
{
    failedPick = juce::File();
    presetBrowser.selectName (name, juce::dontSendNotification);
    updateNavButtons();
}

// Prefers the exact file and falls back to the stored name when there is no file or it is not in
// the list, for example after it was moved. A stale list is rescanned first so that a newly added
// file can be found.
void PresetHeader::showPreset (const juce::File& file, const juce::String& storedName)
{
    if (file != juce::File())
    {
        if (presetBrowser.needsRefresh)
            presetBrowser.refreshList();
        if (presetBrowser.indexOf (file) >= 0)
        {
            selectPresetByFile (file);
            return;
        }
    }
    selectPresetByName (storedName);
}

void PresetHeader::requestInitializePreset()
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Initialize Preset")
                             .withMessage ("Initialize preset? All current blocks and settings will be cleared.")
                             .withButton ("Initialize")
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);
    // The answer arrives later, when the header may be gone; the safe pointer is null by then and
    // the answer is dropped. Only result 1 initializes, and any other result leaves the preset as
    // it is.
    WindowAlerts::showAsync (options,
                             [safeThis = juce::Component::SafePointer<PresetHeader> (this)] (int result)
                             {
                                 if (result == 1 && safeThis != nullptr && safeThis->onInitializePreset)
                                     safeThis->onInitializePreset();
                             });
}

//======================================================================================================================
// The hidden quote icon

juce::File PresetHeader::getExternalQuotePayloadFile()
{
    return VelmoPaths::getVelmoRoot().getChildFile (ExternalQuoteFile::kFileName);
}

bool PresetHeader::externalQuotePayloadLooksValid() const
{
    return ExternalQuoteFile::looksValid (getExternalQuotePayloadFile());
}

bool PresetHeader::loadExternalQuotePayload()
{
    return ExternalQuoteFile::load (getExternalQuotePayloadFile(), quotes);
}

void PresetHeader::updateQuoteButtonVisibility()
{
    // Being unlocked is not enough: the layout must also show the app icon and give it some area.
    // The unlocked state survives a narrow layout, so the button comes back when the icon does.
    quoteButton.setVisible (quoteUnlocked && layout.present.appIcon && !appIconArea.isEmpty());
}

void PresetHeader::setAppIconExternalQuoteUnlocked (bool unlocked)
{
    // The file is checked only when unlocking is asked for; locking works whatever state the file
    // is in.
    const bool wanted = unlocked && externalQuotePayloadLooksValid();
    if (wanted == quoteUnlocked)
    {
        updateQuoteButtonVisibility();
        return;
    }
    quoteUnlocked = wanted;
    updateQuoteButtonVisibility();
    resized();
    repaint();
}

void PresetHeader::showRandomExternalQuote()
{
    if (!quoteUnlocked)
        return;
    // The file is loaded again for each quote, so one that has become unreadable since unlocking
    // is noticed here. The button is then locked and hidden, and no alert appears.
    if (!loadExternalQuotePayload())
    {
        quoteUnlocked = false;
        updateQuoteButtonVisibility();
        resized();
        repaint();
        return;
    }

    int index = 0;
    // Draws again until the index differs from the last one, so with two quotes they alternate.
    // With a single quote this loop could never end, hence the size check; index 0 is used then.
    if (quotes.size() >= 2)
        do
            index = juce::Random::getSystemRandom().nextInt (quotes.size());
        while (index == lastQuoteIndex);
    lastQuoteIndex = index;

    WindowAlerts::showAsync (juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle ("Warning")
                                 .withMessage (quotes[index])
                                 .withButton ("OK")
                                 .withAssociatedComponent (this));
}

//======================================================================================================================
// Layout and painting

void PresetHeader::resized()
{
    layout = planPresetHeaderLayout (getWidth(), getHeight(), standaloneControls);
    const auto& present = layout.present;

    // A hidden control also gets empty bounds, so no old position is left behind from a wider
    // layout.
    auto place = [] (juce::Component& component, bool visible, juce::Rectangle<int> bounds)
    {
        component.setVisible (visible);
        component.setBounds (visible ? bounds : juce::Rectangle<int>());
    };
    place (tempoKnob, present.tempo, layout.tempo);
    place (keyboardButton, present.keyboard, layout.keyboard);
    place (transposeKnob, present.transpose, layout.transpose);
    place (panicButton, present.panic, layout.panic);
    place (previousButton, present.navigation, layout.previous);
    place (nextButton, present.navigation, layout.next);
    place (loadButton, present.load, layout.load);
    place (saveButton, layout.saveVisible, layout.save);
    presetBrowser.setBounds (layout.browser);

    plaqueArea = layout.plaque;
    appIconArea = layout.appIcon;
    signatureArea = layout.signature;
    // The quote button covers the app icon exactly. Its visibility is worked out last because it
    // reads both layout and appIconArea, which must already be the new ones.
    quoteButton.setBounds (appIconArea);
    updateQuoteButtonVisibility();
}

void PresetHeader::paint (juce::Graphics& g)
{
    // Without a plaque the branding is skipped as well, since it is drawn on top of it.
    if (plaqueArea.isEmpty())
        return;
    paintPlaque (g);
    paintBranding (g);
}

// Paints from back to front: shadow, body, outline, face, edge lines, groove and button dividers.
// Each layer covers part of the one before, so the order matters.
void PresetHeader::paintPlaque (juce::Graphics& g)
{
    const auto plaque = plaqueArea.toFloat();

    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillRoundedRectangle (plaque.translated (0.0f, 1.5f), 6.0f);

    juce::ColourGradient body (juce::Colour (0xffd2bd8b), 0.0f, plaque.getY(), juce::Colour (0xff4c3321), 0.0f,
                               plaque.getBottom(), false);
    body.addColour (0.42, juce::Colour (0xff9b7848));
    body.addColour (0.68, juce::Colour (0xff6d4c2d));
    g.setGradientFill (body);
    g.fillRoundedRectangle (plaque, 6.0f);

    g.setColour (juce::Colours::black.withAlpha (0.48f));
    // A one-pixel stroke is centred on its path, so the half-pixel inset keeps it inside the
    // plaque: for edges at 0 and 100 the path runs from 0.5 to 99.5 and fills the outermost
    // pixels. The jmax calls stop a tiny plaque from giving a negative size.
    g.drawRoundedRectangle ({plaque.getX() + 0.5f, plaque.getY() + 0.5f, juce::jmax (plaque.getWidth() - 1.0f, 0.0f),
                             juce::jmax (plaque.getHeight() - 1.0f, 0.0f)},
                            6.0f, 1.0f);

    const auto face = plaque.reduced (2.0f);
    juce::ColourGradient faceFill (juce::Colour (0xffcbb78e), 0.0f, face.getY(), juce::Colour (0xff9f7f55), 0.0f,
                                   face.getBottom(), false);
    faceFill.addColour (0.52, juce::Colour (0xffb89d70));
    g.setGradientFill (faceFill);
    g.fillRoundedRectangle (face, 4.0f);

    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // Starts and ends 4 units in, the face's corner radius, so the line stays on the straight part
    // of the edge.
    g.drawLine (face.getX() + 4.0f, face.getY() + 1.0f, face.getRight() - 4.0f, face.getY() + 1.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.drawLine (face.getX() + 4.0f, face.getBottom() - 1.0f, face.getRight() - 4.0f, face.getBottom() - 1.0f, 1.0f);

    const auto groove = face.reduced (3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.drawRoundedRectangle (groove, 3.0f, 1.0f);
    g.setColour (juce::Colour (0xfffff1c2).withAlpha (0.2f));
    g.drawRoundedRectangle (groove.reduced (1.0f), 2.5f, 0.8f);

    for (auto& button : {layout.previous, layout.save, layout.load})
    {
        if (button.isEmpty())
            continue;
        // Centres the dark line half a unit left of the button. For a button at x = 120 it covers
        // 119 to 120, and the light line beside it covers 120 to 121, which looks like a cut
        // groove.
        const float x = (float) button.getX() - 0.5f;
        // A button at either end of the face needs no divider; one there would run into the
        // rounded corner.
        if (x <= face.getX() + 4.0f || x >= face.getRight() - 4.0f)
            continue;
        g.setColour (juce::Colours::black.withAlpha (0.24f));
        g.drawLine (x, groove.getY(), x, face.getBottom() - 3.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawLine (x + 1.0f, groove.getY(), x + 1.0f, face.getBottom() - 3.0f, 1.0f);
    }
}

void PresetHeader::paintBranding (juce::Graphics& g)
{
    // Icon and signature are drawn as a pair or not at all.
    if (appIconArea.isEmpty() || signatureArea.isEmpty() || !appIconSource.isValid() || !signatureSource.isValid())
        return;

    // Artwork is prepared in device pixels, so the display's scale enters the sizes; the limits
    // keep an extreme scale from asking for tiny or huge images.
    const float scale = juce::jlimit (1.0f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const float iconHeight = (float) juce::jmin (appIconArea.getHeight() - 2, 40);
    const float signatureHeight = (float) juce::jmin (getHeight(), 48);
    // Keeps the source's proportions: a 200 by 100 image at height 40 and scale 2 becomes 160
    // device pixels wide, next to a height of 80.
    auto scaledWidth = [scale] (const juce::Image& source, float height)
    { return juce::roundToInt ((float) source.getWidth() * height / (float) source.getHeight() * scale); };
    ensureBrandingArtworkPrepared (scaledWidth (appIconSource, iconHeight), juce::roundToInt (iconHeight * scale),
                                   scaledWidth (signatureSource, signatureHeight),
                                   juce::roundToInt (signatureHeight * scale));
    if (!appIconPrepared.isValid() || !signaturePrepared.isValid())
        return;

    // Images are drawn with the opacity of the current colour, and paintPlaque leaves a faint one
    // set; without this the artwork would be almost invisible.
    g.setColour (juce::Colours::white);
    auto drawCentred = [&g, scale] (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Dividing by the scale turns device pixels back into component units: 160 pixels at scale
        // 2 take up 80 units.
        auto target = juce::Rectangle<float> ((float) image.getWidth() / scale, (float) image.getHeight() / scale)
                          .withCentre (area.toFloat().getCentre());
        // On whole device pixels the prepared image is copied as it is, not resampled into a blur.
        target.setPosition (std::round (target.getX() * scale) / scale, std::round (target.getY() * scale) / scale);
        g.drawImage (image, target, juce::RectanglePlacement::stretchToFit);
    };
    drawCentred (appIconPrepared, appIconArea);
    drawCentred (signaturePrepared, signatureArea);
}

// Runs on each branding paint, so the resampled images are kept and rebuilt only when one of the
// four pixel sizes changes, as after a resize or a move to a display with another scale.
void PresetHeader::ensureBrandingArtworkPrepared (int iconWidth, int iconHeight, int signatureWidth,
                                                  int signatureHeight)
{
    const std::array<int, 4> sizes{iconWidth, iconHeight, signatureWidth, signatureHeight};
    // The validity checks make a failed preparation be tried again at the next paint, even though
    // its sizes were already stored.
    if (sizes == preparedSizes && appIconPrepared.isValid() && signaturePrepared.isValid())
        return;
    preparedSizes = sizes;
    appIconPrepared = prepareBrandingImage (appIconSource, iconWidth, iconHeight);
    signaturePrepared = prepareBrandingImage (signatureSource, signatureWidth, signatureHeight);
}
