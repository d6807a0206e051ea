/*
 * Builds a settings pane with two tabs, stores its switches in a file, changes the save folders
 * and lays the current tab's controls out on a scrolling page. A click on a switch first writes
 * the file and then reaches the owner through a callback; a folder choice goes to the folder
 * service first, and the labels and callbacks follow only if it is accepted. The current tab
 * decides which controls are placed and how tall the page must be, so a tab change sets it before
 * running the layout again. Settings are loaded silently, so the owner has to read the switches
 * itself.
 */
#include "panes/PatternSettings.h"

#include "controls/FileActionAlerts.h"
#include "controls/WindowAlerts.h"
#include "panes/FolderPathText.h"
#include "panes/PatternSettingsLayout.h"
#include "persistence/VelmoPaths.h"

namespace
{
const juce::Colour kTabOff{0xff30363b};
const juce::Colour kLitButton{0xff45677d};
const juce::Colour kPlainButton{0xff3a4046};
const juce::Colour kPaneFill{0xff555555};
// The pane lies on the window's dark right column: its own texts are light so they read there.
const juce::Colour kSwitchText = juce::Colours::white.withAlpha (0.86f);
const juce::Colour kFolderText = juce::Colours::white.withAlpha (0.8f);

juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

PatternSettings::PatternSettings()
{
    launchFileChooser = makeNativeFileChooserLauncher (activeChooser);

    styleTextButton (generalTabButton, kTabOff, kLitButton);
    generalTabButton.setTooltip ("General Settings");
    generalTabButton.onClick = [this] { setCurrentTab (Tab::General); };
    styleTextButton (playbackTabButton, kTabOff, kLitButton);
    playbackTabButton.setTooltip ("Playback Settings");
    playbackTabButton.onClick = [this] { setCurrentTab (Tab::Playback); };
    // The tab buttons are children of the pane itself, not of the page, so they stay in place
    // while the controls under them scroll.
    addAndMakeVisible (generalTabButton);
    addAndMakeVisible (playbackTabButton);

    const std::pair<juce::ToggleButton*, const char*> switches[] = {
        {&manualToggle, "Manual On / Off"},
        {&tooltipsToggle, "Tooltips On / Off"},
        {&warnDeleteMadrigalsToggle, "Warn before deleting a Madrigal and all Patterns inside it"},
        {&overlapHighlightingToggle, "Use full-key overlap shading instead of fixed A-D quarter sections"}};
    for (auto [toggle, tooltip] : switches)
    {
        toggle->setTooltip (tooltip);
        toggle->setColour (juce::ToggleButton::textColourId, kSwitchText);
        page.addAndMakeVisible (*toggle);
    }
    // These defaults stand when no settings can be loaded. They must be set before
    // loadGeneralSettings runs further down, or they would overwrite the loaded values.
    manualToggle.setToggleState (true, juce::dontSendNotification);
    tooltipsToggle.setToggleState (true, juce::dontSendNotification);
    warnDeleteMadrigalsToggle.setToggleState (true, juce::dontSendNotification);
    overlapHighlightingToggle.setToggleState (false, juce::dontSendNotification);
    // A toggle button flips its state before it calls onClick, so switchClicked reads the new
    // state. The callback member is looked up at the click, so the owner may assign it after
    // construction.
    manualToggle.onClick = [this] { switchClicked (manualToggle, onManualToggled); };
    tooltipsToggle.onClick = [this] { switchClicked (tooltipsToggle, onTooltipsToggled); };
    warnDeleteMadrigalsToggle.onClick = [this]
    { switchClicked (warnDeleteMadrigalsToggle, onWarnDeleteMadrigalsChanged); };
    overlapHighlightingToggle.onClick = [this]
    { switchClicked (overlapHighlightingToggle, onPolyphonicOverlapHighlightingChanged); };

    for (auto* label : {&patternsFolderLabel, &presetsFolderLabel})
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, kFolderText);
        label->setFont (juce::Font (10.5f, juce::Font::plain));
        page.addAndMakeVisible (*label);
    }

    styleTextButton (choosePatternsFolderButton, kPlainButton, kLitButton);
    choosePatternsFolderButton.setTooltip ("Choose the folder used to save and load .vlm Pattern files");
    choosePatternsFolderButton.onClick = [this] { launchDirectoryChooser (true); };
    styleTextButton (choosePresetsFolderButton, kPlainButton, kLitButton);
    choosePresetsFolderButton.setTooltip ("Choose the folder used to save and load .vlmp Preset files");
    choosePresetsFolderButton.onClick = [this] { launchDirectoryChooser (false); };
    styleTextButton (resetLocationsButton, kPlainButton, kLitButton);
    resetLocationsButton.setTooltip ("Reset Pattern and Preset directory locations to Documents/Brenvalia/Velmo");
    resetLocationsButton.onClick = [this] { resetFileLocations(); };
    styleTextButton (aboutButton, juce::Colours::black.withAlpha (0.16f), juce::Colours::black.withAlpha (0.22f));
    aboutButton.setTooltip ("About Velmo");
    aboutButton.onClick = [this] { showAboutBox(); };
    for (auto* button : {&choosePatternsFolderButton, &choosePresetsFolderButton, &resetLocationsButton, &aboutButton})
        page.addAndMakeVisible (*button);

    // The captions are painted by the page and not by the pane, so they move with the controls
    // when the page scrolls.
    page.onPaint = [this] (juce::Graphics& g) { paintPlaybackCaptions (g); };
    // The false keeps ownership here: the page is a member, and the viewport must not delete it.
    scroller.setViewedComponent (&page, false);
    // Only the vertical bar is allowed, because layOutPage fits the page to the scroller's width.
    scroller.setScrollBarsShown (true, false);
    scroller.setScrollBarThickness (6);
    addAndMakeVisible (scroller);
    scrollBars = std::make_unique<HoverFadingScrollBars> (scroller, scroller, 5000);

    refreshFileLocationControls();
    loadGeneralSettings();
    buildPlaybackWidgets();

    currentTab = Tab::General;
    generalTabButton.setToggleState (true, juce::dontSendNotification);
    playbackTabButton.setToggleState (false, juce::dontSendNotification);
    updatePlaybackWidgetStates();
    // The layout needs the current tab set above, since that picks the controls to place. A later
    // change of the pane's size runs it again.
    resized();
    repaint();
}

PatternSettings::~PatternSettings()
{
    // Comes first so that a save still held back is made while the widgets and other members it
    // may read are alive.
    samplerSave.flush();
    // Members are destroyed in reverse order, so lookAndFeel goes before the buttons, which are
    // declared earlier. Each button has to let go of it here, or it would be left pointing at a
    // destroyed object.
    for (auto* button : textButtons())
        button->setLookAndFeel (nullptr);
}

// The destructor takes the look-and-feel off the buttons in this list, so a button passed to
// styleTextButton must also be entered here.
std::vector<juce::TextButton*> PatternSettings::textButtons()
{
    return {&generalTabButton,          &playbackTabButton,    &choosePatternsFolderButton,
            &choosePresetsFolderButton, &resetLocationsButton, &aboutButton,
            &soundSourceButton,         &loadSampleButton,     &clearSampleButton};
}

// The same ten controls are added to the page in the constructor and placed in the General branch
// of layOutPage; a new control for this tab needs all three.
std::vector<juce::Component*> PatternSettings::generalWidgets()
{
    return {&manualToggle,         &tooltipsToggle,     &warnDeleteMadrigalsToggle,  &overlapHighlightingToggle,
            &patternsFolderLabel,  &presetsFolderLabel, &choosePatternsFolderButton, &choosePresetsFolderButton,
            &resetLocationsButton, &aboutButton};
}

// The button keeps only a pointer to lookAndFeel. The "on" colours show while the toggle state is
// on, which is how the tab buttons mark the current tab.
void PatternSettings::styleTextButton (juce::TextButton& button, juce::Colour off, juce::Colour on)
{
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, off);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.86f));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.96f));
}

//======================================================================================================================
// The switches

GeneralSettingsFile::States PatternSettings::currentGeneralStates() const
{
    // The switches are the only place these four settings are held in memory, so the snapshot is
    // read straight from them.
    GeneralSettingsFile::States states;
    states.manualOn = manualToggle.getToggleState();
    states.tooltipsOn = tooltipsToggle.getToggleState();
    states.warnDeleteMadrigals = warnDeleteMadrigalsToggle.getToggleState();
    states.polyphonicOverlapHighlighting = overlapHighlightingToggle.getToggleState();
    return states;
}

void PatternSettings::loadGeneralSettings()
{
    // Without a result the switches keep the state they have, which during construction means the
    // defaults.
    const auto states = GeneralSettingsFile::load (GeneralSettingsFile::getPatternSettingsFile());
    if (!states)
        return;

    manualToggle.setToggleState (states->manualOn, juce::dontSendNotification);
    tooltipsToggle.setToggleState (states->tooltipsOn, juce::dontSendNotification);
    warnDeleteMadrigalsToggle.setToggleState (states->warnDeleteMadrigals, juce::dontSendNotification);
    overlapHighlightingToggle.setToggleState (states->polyphonicOverlapHighlighting, juce::dontSendNotification);
}

// Writes all four states each time, not just the changed one, so the switches must hold their
// final states before this is called.
void PatternSettings::persistGeneralSettings() const
{
    // A failed write leaves the old file whole; the switch keeps its new state for this session.
    GeneralSettingsFile::save (GeneralSettingsFile::getPatternSettingsFile(), currentGeneralStates());
}

void PatternSettings::switchClicked (juce::ToggleButton& toggle, const std::function<void (bool)>& callback)
{
    // Saved before the callback, so a listener that reads the settings file finds the new state
    // there. The callback may be unset.
    persistGeneralSettings();
    if (callback)
        callback (toggle.getToggleState());
}

// Set without notification: a button told to notify runs its own click handler, which would save and fire again.
void PatternSettings::setSwitch (juce::ToggleButton& toggle, bool on, juce::NotificationType notification,
                                 const std::function<void (bool)>& callback)
{
    toggle.setToggleState (on, juce::dontSendNotification);
    // The file is written even when the switch already had this state or the caller wants no
    // notification: setManualOn (false, dontSendNotification) saves but stays silent. Any other
    // notification type, the asynchronous one included, calls the callback at once, before this
    // returns.
    persistGeneralSettings();
    if (notification != juce::dontSendNotification && callback)
        callback (on);
}

void PatternSettings::setManualOn (bool on, juce::NotificationType notification)
{
    setSwitch (manualToggle, on, notification, onManualToggled);
}

void PatternSettings::setTooltipsOn (bool on, juce::NotificationType notification)
{
    setSwitch (tooltipsToggle, on, notification, onTooltipsToggled);
}

void PatternSettings::setWarnWhenDeletingMadrigals (bool on, juce::NotificationType notification)
{
    setSwitch (warnDeleteMadrigalsToggle, on, notification, onWarnDeleteMadrigalsChanged);
}

//======================================================================================================================
// Folders and About

void PatternSettings::refreshFileLocationControls()
{
    // The labels hold copies of the paths, so this must run again after a folder changes. The
    // label gets the display form of the path, and the tooltip keeps the full one.
    const auto home = homeFolder();
    const auto show = [&home] (juce::Label& label, const juce::String& prefix, const juce::File& folder)
    {
        label.setText (prefix + pathForDisplay (folder, home), juce::dontSendNotification);
        label.setTooltip (folder.getFullPathName());
    };
    show (patternsFolderLabel, "Patterns: ", VelmoPaths::getPatternsDirectory());
    show (presetsFolderLabel, "Presets: ", VelmoPaths::getPresetsDirectory());
}

void PatternSettings::launchDirectoryChooser (bool patternsFolder)
{
    FileChooserRequest request;
    request.title = patternsFolder ? "Choose Pattern Folder" : "Choose Preset Folder";
    request.initialFileOrFolder =
        patternsFolder ? VelmoPaths::getPatternsDirectory() : VelmoPaths::getPresetsDirectory();
    request.filter = "*";
    request.folders = true;

    // The answer arrives later and carries the number it was launched with. If chooser 1 is still
    // open when chooser 2 is launched, an answer from 1 no longer matches the counter and is
    // dropped.
    const int generation = ++chooserGeneration;
    launchFileChooser (request,
                       [safeThis = juce::Component::SafePointer<PatternSettings> (this), generation,
                        patternsFolder] (const juce::File& folder)
                       {
                           // The pointer is tested first because the pane may have been deleted
                           // while the dialog was open, and the generation can only be read from a
                           // living pane. An empty File is what JUCE gives for a cancelled dialog.
                           if (safeThis == nullptr || safeThis->chooserGeneration != generation ||
                               folder == juce::File())
                               return;

                           const auto accepted = patternsFolder ? VelmoPaths::setPatternsDirectory (folder)
                                                                : VelmoPaths::setPresetsDirectory (folder);
                           // A refused folder ends here with the reason shown: the labels stay as
                           // they were and no callback fires.
                           if (accepted.failed())
                           {
                               FileActionAlerts::warn ("File Location", accepted.getErrorMessage());
                               return;
                           }

                           safeThis->refreshFileLocationControls();
                           safeThis->resized();
                           safeThis->repaint();
                           // The callback runs last, when the labels already show the new folder,
                           // and nothing after it touches the pane.
                           const auto& changed = patternsFolder ? safeThis->onPatternsDirectoryChanged
                                                                : safeThis->onPresetsDirectoryChanged;
                           if (changed)
                               changed();
                       });
}

void PatternSettings::resetFileLocations()
{
    VelmoPaths::resetFileLocationsToFactory();
    // The labels are refreshed before the listeners hear of the reset. Both callbacks fire,
    // whether or not their folder was a different one before.
    refreshFileLocationControls();
    if (onPatternsDirectoryChanged)
        onPatternsDirectoryChanged();
    if (onPresetsDirectoryChanged)
        onPresetsDirectoryChanged();
    resized();
    repaint();
}

juce::String PatternSettings::aboutText()
{
    return juce::String ("Velmo\nMIDI Composition Instrument\nVersion ") + JucePlugin_VersionString;
}

void PatternSettings::showAboutBox()
{
    WindowAlerts::showAsync (juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::InfoIcon)
                                 .withTitle ("About Velmo")
                                 .withMessage (aboutText())
                                 .withButton ("OK")
                                 .withAssociatedComponent (this));
}

//======================================================================================================================
// Tabs, layout and painting

void PatternSettings::configurePlayback (StandaloneSampler* standaloneSampler, bool standalone)
{
    // Both values are stored before the refresh at the end, which takes the widgets' values from
    // the sampler. The pointer is not owned here. Until this is called the pane counts as not
    // standalone, and setCurrentTab refuses the Playback tab.
    sampler = standaloneSampler;
    isStandalone = standalone;
    playbackTabButton.setEnabled (standalone);
    playbackTabButton.setAlpha (standalone ? 1.0f : 0.35f);
    playbackTabButton.setTooltip (standalone ? "Playback Settings" : "Playback Settings (Standalone only)");
    refreshPlaybackControls();
}

void PatternSettings::setCurrentTab (Tab tab)
{
    // Needed besides disabling the button, since code can call this directly. A refused call
    // leaves the tab, the button states and the layout as they were.
    if (tab == Tab::Playback && !isStandalone)
        return;

    // Set before the calls below, because the layout chooses its controls and the page height by
    // this value.
    currentTab = tab;
    generalTabButton.setToggleState (tab == Tab::General, juce::dontSendNotification);
    playbackTabButton.setToggleState (tab == Tab::Playback, juce::dontSendNotification);
    updatePlaybackWidgetStates();
    resized();
    repaint();
}

void PatternSettings::resized()
{
    const auto tabRow = PatternSettingsLayout::computeTabRow (getLocalBounds());
    generalTabButton.setBounds (tabRow.generalTab);
    playbackTabButton.setBounds (tabRow.playbackTab);

    // The scroller spans the pane's width under the tab row, so its content keeps the pane's own margins; the bottom
    // margin scrolls with the controls.
    scroller.setBounds (0, tabRow.below.getY(), getWidth(), juce::jmax (0, getHeight() - tabRow.below.getY()));
    // Must follow the scroller's setBounds, since the page is sized from the scroller's width and
    // height.
    layOutPage();
}

// Returns the page height including a bottom margin of 8. The trial areas have the same 8 pixel
// side margins as the real layout: a width of 200 leaves 184 for the controls.
int PatternSettings::neededPageHeight (int width, int visibleHeight) const
{
    const auto area = [width] (int height) { return juce::Rectangle<int> (8, 0, juce::jmax (0, width - 16), height); };
    // The 10000 pixel area is far taller than the controls, so the pane's real height does not
    // limit the result. If the About button ends at 300, the page needs 308.
    if (currentTab == Tab::General)
        return PatternSettingsLayout::computeGeneral (area (10000)).about.getBottom() + 8;

    // The Playback tab has a compact arrangement of its own; it scrolls only when even that does not fit.
    const auto fits = [] (const PatternSettingsLayout::Playback& layout, int bottom)
    {
        // Takes the lowest edge among the two buttons and the knobs, with 12 pixels kept under
        // each knob: a knob ending at 180 needs a bottom of at least 192. An empty first knob
        // counts as not fitting, even though its low edge would pass.
        int lowest = juce::jmax (layout.soundSource.getBottom(), layout.loadSample.getBottom());
        for (const auto& knob : layout.knobs)
            lowest = juce::jmax (lowest, knob.getBottom() + 12);
        return lowest <= bottom && !layout.knobs[0].isEmpty();
    };
    // For a visible height of 300, the layout is tried at 292. If that fits, 300 is returned and
    // nothing scrolls.
    const int visible = visibleHeight - 8;
    if (fits (PatternSettingsLayout::computePlayback (area (visible), isSampleMode()), visible))
        return visibleHeight;
    // Otherwise the area grows in steps of 4 until the layout fits. A fit at 312 returns 320, and
    // layOutPage takes the 8 off again, so the controls get the height that was tested.
    for (int height = visible; height < 400; height += 4)
        if (fits (PatternSettingsLayout::computePlayback (area (height), isSampleMode()), height))
            return height + 8;
    // Ends the search when no height below 400 fits. In a taller pane this is less than the
    // visible height, and layOutPage then uses the visible height.
    return 400;
}

void PatternSettings::layOutPage()
{
    const int visibleHeight = scroller.getHeight();
    int width = scroller.getWidth();
    int height = neededPageHeight (width, visibleHeight);
    const bool scrolls = height > visibleHeight;
    if (scrolls)
    {
        // The scroll bar takes its thickness from the width, 200 becoming 194, and a narrower page
        // may need another height, so it is measured again. The decision to scroll is not taken
        // anew.
        width = juce::jmax (0, width - scroller.getScrollBarThickness());
        height = neededPageHeight (width, visibleHeight);
    }
    // The page is never shorter than the visible part: a need of 250 in a scroller 300 high gives
    // 300. The size has to be set before the area below is worked out, which reads the page's
    // height.
    page.setSize (width, juce::jmax (height, visibleHeight));
    // The bars are created late in the constructor, so a layout that runs before then finds none.
    if (scrollBars != nullptr)
        scrollBars->setScrollBarsNeeded (scrolls, false);

    const auto area = juce::Rectangle<int> (8, 0, juce::jmax (0, width - 16), juce::jmax (0, page.getHeight() - 8));
    // Only the current tab's controls are placed. Those of the other tab keep their old bounds
    // until setCurrentTab runs the layout again.
    if (currentTab == Tab::General)
    {
        const auto layout = PatternSettingsLayout::computeGeneral (area);
        manualToggle.setBounds (layout.manual);
        tooltipsToggle.setBounds (layout.tooltips);
        warnDeleteMadrigalsToggle.setBounds (layout.warnDeleteMadrigals);
        overlapHighlightingToggle.setBounds (layout.overlapHighlighting);
        patternsFolderLabel.setBounds (layout.patternsLabel);
        choosePatternsFolderButton.setBounds (layout.choosePatterns);
        presetsFolderLabel.setBounds (layout.presetsLabel);
        choosePresetsFolderButton.setBounds (layout.choosePresets);
        resetLocationsButton.setBounds (layout.resetLocations);
        aboutButton.setBounds (layout.about);
    }
    else
    {
        layOutPlaybackTab (area);
    }
    // Setting an unchanged size does not repaint a component, yet the captions painted on the page
    // may belong to another tab or place by now.
    page.repaint();
}

void PatternSettings::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (kPaneFill.withAlpha (0.22f));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // Half a pixel inwards puts the one pixel outline on whole pixels and inside the bounds, so
    // its outer half is not cut off.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    const auto tabs = generalTabButton.getBounds().getUnion (playbackTabButton.getBounds());
    // Before the first layout the tab buttons have no size, and there is nothing to underline.
    if (!tabs.isEmpty())
    {
        g.setColour (juce::Colours::black.withAlpha (0.24f));
        // A rectangle's bottom is the first row beneath it, so the line lies clear of the tab
        // buttons, which are children and paint over the pane.
        g.drawHorizontalLine (tabs.getBottom(), (float) tabs.getX(), (float) tabs.getRight());
        g.drawVerticalLine (generalTabButton.getRight(), (float) tabs.getY() + 3.0f, (float) tabs.getBottom() - 3.0f);
    }
}
