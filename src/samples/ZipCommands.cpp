#include "samples/ZipCommands.h"

#include "samples/RemoteArchive.h"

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
    return method == 0 ? "stored" : method == 8 ? "deflate" : "method-" + juce::String (method);
}

int fail (std::ostream& err, int status, const juce::String& message)
{
    err << "ombrix zip: " << message.toStdString() << "\n";
    return status;
}

bool readDirectory (const juce::String& source, std::vector<ArchiveEntry>& entries, juce::String& error)
{
    return isAddress (source)
               ? RemoteArchive::readDirectoryAt (source, entries, error)
               : RemoteArchive::readLocalDirectory (
                     juce::File::getCurrentWorkingDirectory().getChildFile (source), entries, error);
}
} // namespace

int runZipCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const auto command = args[0];
    juce::String source, member, output;

    if (command == "list" && args.size() == 2)
        source = args[1];
    else if (command == "get" && args.size() == 5 && args[3] == "-o")
        source = args[1], member = args[2], output = args[4];
    else if (command == "get" && args.size() == 5 && args[1] == "-o")
        output = args[2], source = args[3], member = args[4];
    else
        return fail (err, zipBadArguments, usage);

    if (source.isEmpty() || (command == "get" && (member.isEmpty() || output.isEmpty())))
        return fail (err, zipBadArguments, usage);

    std::vector<ArchiveEntry> entries;
    juce::String error;

    if (! readDirectory (source, entries, error))
        return fail (err, statusOf (error), source + ": " + error);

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
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [&] (const ArchiveEntry& entry) { return entry.name == wanted; });

    if (found == entries.end())
        return fail (err, zipBadArguments, member + ": no such member in " + source);

    std::string bytes;
    const auto ok =
        isAddress (source)
            ? RemoteArchive::fetchEntryAt (source, *found, bytes, error)
            : RemoteArchive::readLocalEntry (juce::File::getCurrentWorkingDirectory().getChildFile (source),
                                             *found, bytes, error);

    if (! ok)
        return fail (err, statusOf (error), member + ": " + error);

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (output);
    const auto temporary =
        target.getSiblingFile ("." + target.getFileName() + "." + juce::Uuid().toDashedString() + ".part");
    bool written = false;

    {
        juce::FileOutputStream stream (temporary);
        written = stream.openedOk() && stream.write (bytes.data(), bytes.size());
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    if (! written || ! temporary.moveFileTo (target))
    {
        temporary.deleteFile();
        return fail (err, zipWriteFailed, output + ": could not be written");
    }

    out << bytes.size() << " bytes written to " << output << "\n";
    return zipOk;
}
} // namespace hub::samples
