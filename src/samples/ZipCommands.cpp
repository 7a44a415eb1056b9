/*
 * Runs the zip subcommand. It parses the words into a list or a get request, then reads the
 * archive's central directory, either from a URL through range requests or from a local file. list
 * prints one line per member. get streams a single named member to disk. Reader failures are
 * sorted into exit statuses by the text of their error and printed on err in the form given by
 * sampleErrorForPerson. get writes to a hidden .part sibling and moves it onto the output only
 * after extraction succeeded.
 */
#include "samples/ZipCommands.h"

#include "core/FolderJoin.h"
#include "samples/RemoteArchive.h"
#include "samples/SampleErrors.h"

namespace hub::samples
{
namespace
{
const char* const usage = "usage: ombrix zip list URL|FILE | ombrix zip get URL|FILE MEMBER -o FILE";

bool isAddress (const juce::String& source)
{
    return source.startsWithIgnoreCase ("http://") || source.startsWithIgnoreCase ("https://");
}

// The reader's texts tell what went wrong; the exit status sorts them as `ombrix fetch` does.
int statusOf (const juce::String& error)
{
    // Checks run in this order and the first match wins; a text that matches none is reported as
    // corrupt. Changing the reader's texts changes these statuses.
    if (error.startsWith ("menzil istegine gecerli bir cevap gelmedi"))
        return zipUnreachable;

    if (error.startsWith ("sunucu menzil istegini karsilamadi") ||
        error.startsWith ("sunucu baska bir menzil"))
        return zipHttpError;

    if (error.contains (" bayt istendi, "))
        return zipBroken;

    if (error.startsWith ("arsiv acilamadi"))
        return zipBadArguments;

    return zipCorrupt;
}

juce::String methodName (int method)
{
    // ZIP method 0 is stored and 8 is deflate; any other number is printed raw, e.g. "method-14".
    return method == 0 ? "stored" : method == 8 ? "deflate" : "method-" + juce::String (method);
}

int fail (std::ostream& err, int status, const juce::String& message)
{
    err << "ombrix zip: " << message.toStdString() << "\n";
    return status;
}

bool readDirectory (const juce::String& source, std::vector<ArchiveEntry>& entries,
                    juce::int64& archiveLength, juce::String& error)
{
    // Only the remote reader fills archiveLength, which get later hands back to fetchEntryAt; for
    // a local file it stays 0 and is not used.
    return isAddress (source)
               ? RemoteArchive::readDirectoryAt (source, entries, error, &archiveLength)
               : RemoteArchive::readLocalDirectory (
                     fileFromCommandLine (juce::File::getCurrentWorkingDirectory(), source), entries, error);
}
} // namespace

int runZipCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    // StringArray's operator[] gives an empty string past the end, so an empty args falls through
    // to the usage error.
    const auto command = args[0];
    juce::String source, member, output;

    // get accepts "-o FILE" either after the member or right after "get": "get -o out.wav a.zip
    // Loop.wav" sets output, source and member in that order.
    if (command == "list" && args.size() == 2)
        source = args[1];
    else if (command == "get" && args.size() == 5 && args[3] == "-o")
        source = args[1], member = args[2], output = args[4];
    else if (command == "get" && args.size() == 5 && args[1] == "-o")
        output = args[2], source = args[3], member = args[4];
    else
        return fail (err, zipBadArguments, usage);

    // Empty words can still arrive as arguments, so each required one is checked.
    if (source.isEmpty() || (command == "get" && (member.isEmpty() || output.isEmpty())))
        return fail (err, zipBadArguments, usage);

    std::vector<ArchiveEntry> entries;
    juce::int64 archiveLength = 0;
    juce::String error;

    if (! readDirectory (source, entries, archiveLength, error))
        return fail (err, statusOf (error), source + ": " + sampleErrorForPerson (error));

    if (command == "list")
    {
        for (const auto& entry : entries)
            out << entry.uncompressedSize << "\t" << entry.compressedSize << "\t" << methodName (entry.method)
                << "\t" << juce::String::toHexString ((juce::int64) entry.crc32).paddedLeft ('0', 8) << "\t"
                << entry.name << "\n";

        out << entries.size() << " members\n";
        return zipOk;
    }

    const auto wanted = member.toStdString();
    // Names must match exactly, case included; when names repeat, the first in directory order is
    // extracted.
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [&] (const ArchiveEntry& entry) { return entry.name == wanted; });

    if (found == entries.end())
        return fail (err, zipBadArguments, member + ": no such member in " + source);

    // The member goes straight from the inflater to a file beside the output, which replaces the output only
    // once the member was wholly extracted and checked; so memory stays flat whatever the member's size.
    const auto target = fileFromCommandLine (juce::File::getCurrentWorkingDirectory(), output);
    // The Uuid makes each attempt's temporary distinct and the leading dot hides it on Unix-like
    // systems; being a sibling, it sits in the output's own folder for the move.
    const auto temporary =
        target.getSiblingFile ("." + target.getFileName() + "." + juce::Uuid().toDashedString() + ".part");
    bool extracted = false, writeFailed = false;
    juce::int64 written = 0;

    {
        // Scoped so the stream is closed before the temporary is moved or deleted.
        juce::FileOutputStream stream (temporary);
        // Each piece the extractor hands on is written straight to the file; returning false makes
        // the extractor stop with a failure.
        const zip::ByteSink intoFile = [&] (const uint8_t* data, size_t n)
        {
            writeFailed = ! stream.write (data, n);
            written += (juce::int64) n;
            return ! writeFailed;
        };

        if (! stream.openedOk())
            writeFailed = true;
        else if (isAddress (source))
            extracted = RemoteArchive::fetchEntryAt (source, archiveLength, *found, intoFile, error);
        else
            extracted = RemoteArchive::readLocalEntry (
                fileFromCommandLine (juce::File::getCurrentWorkingDirectory(), source), *found, intoFile,
                error);

        // Flushing and then reading the stream's status catches buffered writes that failed after
        // the write calls returned.
        stream.flush();
        writeFailed = writeFailed || ! stream.getStatus().wasOk();
    }

    // A failed move falls through to the write-failure report below, after the temporary is
    // removed.
    if (extracted && ! writeFailed && temporary.moveFileTo (target))
    {
        out << written << " bytes written to " << output << "\n";
        return zipOk;
    }

    temporary.deleteFile();

    // Only a pure read failure is reported with the reader's text and status; any write or move
    // problem is reported as zipWriteFailed, even when the read also failed.
    if (! extracted && ! writeFailed)
        return fail (err, statusOf (error), member + ": " + sampleErrorForPerson (error));

    return fail (err, zipWriteFailed, output + ": could not be written");
}
} // namespace hub::samples
