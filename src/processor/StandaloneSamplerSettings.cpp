#include "processor/StandaloneSampler.h"

#include "persistence/AtomicFileWriter.h"
#include "persistence/VelmoPaths.h"
#include "persistence/XmlTreeReader.h"

#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>
#include <optional>

namespace
{
constexpr const char* kFileName = "StandalonePlayback.xml";
constexpr const char* kRootTag = "StandalonePlayback";
constexpr const char* kSlotTag = "Slot";
// A real settings file is a few hundred bytes; anything far larger is not one and is not read into memory.
constexpr juce::int64 kMaxFileBytes = 1 << 20;

using Envelope = StandaloneSampler::Envelope;

// The shortest plain decimal that reads back as the same float, so "5" and not "4.999999888241291".
juce::String formatDecimal (float value)
{
    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return "0";

    return juce::String (text, (size_t) (result.ptr - text));
}

// A number attribute, read as a double so that any text gives a value: numbers too large for an int are clamped
// by the caller instead of overflowing, and text that is not a finite number counts as missing.
std::optional<double> readNumber (const juce::XmlElement& element, const char* name)
{
    if (!element.hasAttribute (name))
        return std::nullopt;

    const auto value = element.getStringAttribute (name).getDoubleValue();
    if (std::isnan (value))
        return std::nullopt;

    return value;
}

int readClampedInt (const juce::XmlElement& element, const char* name, int fallback, int minimum, int maximum)
{
    const auto value = readNumber (element, name).value_or ((double) fallback);
    return (int) juce::jlimit ((double) minimum, (double) maximum, value);
}

// Times are stored in milliseconds, the sustain as a level.
void writeEnvelope (juce::XmlElement& element, const juce::String& prefix, const Envelope& envelope)
{
    element.setAttribute (prefix + "AttackMs", formatDecimal (envelope.attack * 1000.0f));
    element.setAttribute (prefix + "DecayMs", formatDecimal (envelope.decay * 1000.0f));
    element.setAttribute (prefix + "Sustain", formatDecimal (envelope.sustain));
    element.setAttribute (prefix + "ReleaseMs", formatDecimal (envelope.release * 1000.0f));
}

Envelope readEnvelope (const juce::XmlElement& element, const juce::String& prefix, Envelope current)
{
    const auto readSeconds = [&] (const char* suffix, float currentSeconds, float maximum)
    {
        const auto ms = readNumber (element, (prefix + suffix).toRawUTF8()).value_or (currentSeconds * 1000.0);
        return (float) juce::jlimit (0.0, (double) maximum, ms / 1000.0);
    };

    Envelope envelope;
    envelope.attack = readSeconds ("AttackMs", current.attack, StandaloneSampler::kMaxAttackSeconds);
    envelope.decay = readSeconds ("DecayMs", current.decay, StandaloneSampler::kMaxDecaySeconds);
    envelope.sustain = (float) juce::jlimit (
        0.0, 1.0, readNumber (element, (prefix + "Sustain").toRawUTF8()).value_or ((double) current.sustain));
    envelope.release = readSeconds ("ReleaseMs", current.release, StandaloneSampler::kMaxReleaseSeconds);
    return envelope;
}

std::unique_ptr<juce::XmlElement> parseSettingsFile (const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > kMaxFileBytes)
        return nullptr;

    // JUCE's parser recurses per nesting level and expands entities: refuse what it can't read safely.
    const auto text = file.loadFileAsString();
    if (!XmlTreeReader::isSafeToParse (text))
        return nullptr;

    return juce::XmlDocument::parse (text);
}

const juce::XmlElement* findSlotZero (const juce::XmlElement& root)
{
    for (const auto* child : root.getChildWithTagNameIterator (kSlotTag))
        if (readNumber (*child, "index").value_or (-1.0) == 0.0)
            return child;

    return nullptr;
}

// Files from before the fundamental was stored whole kept it as octave and semitone offsets from middle C.
int readFundamental (const juce::XmlElement& slotElement)
{
    if (slotElement.hasAttribute ("fundamental"))
        return readClampedInt (slotElement, "fundamental", 60, 0, 127);

    const auto octave = readNumber (slotElement, "octaveOffset").value_or (0.0);
    const auto semitone = readNumber (slotElement, "semitoneOffset").value_or (0.0);
    const auto note = 60.0 + 12.0 * std::trunc (juce::jlimit (-1000.0, 1000.0, octave)) +
                      std::trunc (juce::jlimit (-1000.0, 1000.0, semitone));
    return (int) juce::jlimit (0.0, 127.0, note);
}
} // namespace

juce::File StandaloneSampler::getSettingsFile()
{
    const auto root = VelmoPaths::getVelmoRoot();
    if (!root.isDirectory())
        root.createDirectory();

    return root.getChildFile (kFileName);
}

bool StandaloneSampler::saveState() const
{
    juce::XmlElement root (kRootTag);
    root.setAttribute ("source", source.load() == Source::sample ? "sample" : "sine");
    root.setAttribute ("synthPolyphony", juce::jlimit (1, kMaxSynthPolyphony, synthPolyphony.load()));
    root.setAttribute ("samplePolyphony", juce::jlimit (1, kMaxVoices, samplePolyphony.load()));
    writeEnvelope (root, "synth", VoiceEnvelope::clamp (synthEnvelope.load()));
    writeEnvelope (root, "sample", VoiceEnvelope::clamp (sampleEnvelope.load()));

    const auto data = getSampleData();
    auto* slotElement = root.createNewChildElement (kSlotTag);
    slotElement->setAttribute ("index", 0);
    slotElement->setAttribute ("fundamental", getFundamental());
    slotElement->setAttribute ("file", data != nullptr ? data->path : juce::String());

    return AtomicFileWriter::writeText (getSettingsFile(), root.toString());
}

void StandaloneSampler::loadState()
{
    const auto root = parseSettingsFile (getSettingsFile());
    if (root == nullptr || !root->hasTagName (kRootTag))
        return;

    if (root->hasAttribute ("source"))
        source = root->getStringAttribute ("source") == "sample" ? Source::sample : Source::sine;
    sweepGraveyard();

    synthPolyphony = readClampedInt (*root, "synthPolyphony", synthPolyphony.load(), 1, kMaxSynthPolyphony);
    samplePolyphony = readClampedInt (*root, "samplePolyphony", samplePolyphony.load(), 1, kMaxVoices);
    synthEnvelope = readEnvelope (*root, "synth", synthEnvelope.load());
    sampleEnvelope = readEnvelope (*root, "sample", sampleEnvelope.load());

    const auto* slotElement = findSlotZero (*root);
    if (slotElement == nullptr)
        return;

    fundamental = readFundamental (*slotElement);
    Event retune;
    retune.type = newFundamentalEvent;
    retune.fundamental = fundamental.load();
    pushEvent (retune);

    // A sample that has moved or become unreadable simply leaves the slot as it is.
    const auto path = slotElement->getStringAttribute ("file");
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        loadSampleIntoSlot (0, juce::File (path));
}
