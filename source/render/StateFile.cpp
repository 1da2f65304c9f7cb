/*
 * Loads a saved plug-in state for a render and checks it before use. The file is size-capped, read
 * whole, and recognised either as JUCE's binary wrapper by its little-endian magic number or as
 * plain XML text. The text must parse as one whole document whose root is the state tag. Binary
 * data is handed on as read, and XML text is wrapped with copyXmlToBinary, so the caller always
 * receives the binary form.
 */
#include "render/StateFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tandrel::render
{
namespace
{
    // The size is checked before loading, so an oversized file is refused without being read.
    constexpr juce::int64 maxStateFileBytes = 64 * 1024 * 1024;
    // JUCE's binary wrapper: a magic number, the length of the text that follows (its closing
    // zero included), the text.
    constexpr uint32_t xmlBinaryMagic = 0x21324356;
    constexpr size_t binaryHeaderBytes = 8;
    constexpr auto stateTag = "TANDREL_STATE";

    /** The document, or null when the text is not a whole XML document. */
    std::unique_ptr<juce::XmlElement> parseWholeDocument (const juce::String& text)
    {
        juce::XmlDocument document (text);
        auto element = document.getDocumentElement();

        // Any parse error refuses the document even when an element came back, so a file cut off
        // part way is never taken.
        if (document.getLastParseError().isNotEmpty())
            return {};

        return element;
    }
} // namespace

juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& stateBytes)
{
    const auto name = "The state file \"" + file.getFullPathName() + "\"";

    if (file.getSize() > maxStateFileBytes)
        return juce::Result::fail (name + " is too large to be a Tandrel state.");

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return juce::Result::fail (name + " cannot be read.");

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto isBinary = data.getSize() >= 4 && juce::ByteOrder::littleEndianInt (bytes) == xmlBinaryMagic;
    juce::String text;

    if (isBinary)
    {
        // A file of fewer than eight bytes gives a length of 0 and is refused as cut short.
        const auto declaredLength = data.getSize() >= binaryHeaderBytes ? (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) : 0;

        if (declaredLength == 0 || data.getSize() - binaryHeaderBytes < declaredLength)
            return juce::Result::fail (name + " is cut short: it holds less than the saved state it starts.");

        // The declared length includes the closing zero, which is trimmed before parsing.
        text = juce::String::fromUTF8 (bytes + binaryHeaderBytes, (int) declaredLength).trimCharactersAtEnd (juce::String::charToString (0));
    }
    else
    {
        text = data.toString();
    }

    // Only used to choose the message: a damaged state is reported differently from a file that is
    // not a state at all.
    const auto looksLikeState = text.trimStart().startsWithChar ('<') && text.contains (stateTag);
    const auto document = parseWholeDocument (text);

    if (document == nullptr && looksLikeState)
        return juce::Result::fail (name + " is truncated or damaged: its saved state does not read to the end.");

    if (document == nullptr || ! document->hasTagName (stateTag))
        return juce::Result::fail (name + " is not a saved Tandrel state.");

    // Binary data is kept whole, header included, since that is the form the processor restores.
    if (isBinary)
        stateBytes = data;
    else
        juce::AudioProcessor::copyXmlToBinary (*document, stateBytes);

    return juce::Result::ok();
}

} // namespace tandrel::render
