#include "platform/windows/WindowsSingleInstance.h"

#include "platform/windows/WindowsApi.h"

#include <sddl.h>

#include <memory>
#include <vector>

namespace hub::platform
{
namespace
{
struct HandleCloser
{
    void operator() (void* handle) const
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    }
};

using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer
{
    void operator() (void* memory) const { ::LocalFree (memory); }
};

/** The user SID of a process's token as "S-1-5-..."; empty when it cannot be read. */
juce::String userSidOf (HANDLE process)
{
    HANDLE rawToken = nullptr;

    if (! ::OpenProcessToken (process, TOKEN_QUERY, &rawToken))
        return {};

    const UniqueHandle token (rawToken);
    DWORD size = 0;
    ::GetTokenInformation (rawToken, TokenUser, nullptr, 0, &size);

    if (size == 0)
        return {};

    std::vector<char> buffer (size);

    if (! ::GetTokenInformation (rawToken, TokenUser, buffer.data(), size, &size))
        return {};

    LPWSTR text = nullptr;

    if (! ::ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (buffer.data())->User.Sid, &text))
        return {};

    const std::unique_ptr<void, LocalFreer> owned (text);
    return juce::String (text);
}

juce::String currentUserSid()
{
    return userSidOf (::GetCurrentProcess());
}

/** The first byte of every message. */
const char* const lineMark = "L";

juce::String pipePathFor (const juce::String& name)
{
    return "\\\\.\\pipe\\" + name;
}

/** Waits for an overlapped operation to end, for the stop event, or for the time-out. True only when the
    operation finished; otherwise it is cancelled and waited out, so its buffer may go. */
bool finishOverlapped (HANDLE file, OVERLAPPED& overlapped, HANDLE stopEvent, DWORD timeoutMs,
                       DWORD& transferred)
{
    HANDLE events[] = {overlapped.hEvent, stopEvent};
    const DWORD count = stopEvent != nullptr ? 2 : 1;
    const auto waited = ::WaitForMultipleObjects (count, events, FALSE, timeoutMs);

    if (waited != WAIT_OBJECT_0)
        ::CancelIoEx (file, &overlapped);

    return ::GetOverlappedResult (file, &overlapped, &transferred, TRUE) != FALSE && waited == WAIT_OBJECT_0;
}

/** One overlapped read or write, waited for as above. ERROR_MORE_DATA (a message longer than the buffer)
    counts as a failure. */
bool transfer (HANDLE file, bool write, void* buffer, DWORD size, HANDLE stopEvent, DWORD timeoutMs,
               DWORD& transferred)
{
    OVERLAPPED overlapped{};
    const UniqueHandle event (::CreateEventW (nullptr, TRUE, FALSE, nullptr));

    if (event == nullptr)
        return false;

    overlapped.hEvent = event.get();
    const auto begun = write ? ::WriteFile (file, buffer, size, nullptr, &overlapped)
                             : ::ReadFile (file, buffer, size, nullptr, &overlapped);

    if (! begun && ::GetLastError() != ERROR_IO_PENDING)
        return false;

    return finishOverlapped (file, overlapped, stopEvent, timeoutMs, transferred);
}

/** True when the process serving the pipe runs as this user: anyone can create a pipe of a given name
    first, and a command line may carry a sign-in code. */
bool servedBySameUser (HANDLE pipe)
{
    ULONG serverId = 0;

    if (! ::GetNamedPipeServerProcessId (pipe, &serverId))
        return false;

    const UniqueHandle server (::OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));

    if (server == nullptr)
        return false;

    const auto sid = userSidOf (server.get());
    return sid.isNotEmpty() && sid == currentUserSid();
}

/** Opens the running instance's pipe, waiting while it is busy with another sender or not yet set up. */
UniqueHandle connectToPipe (const juce::String& path, juce::uint32 giveUpAt)
{
    for (;;)
    {
        // The server may learn who we are but not act as us.
        UniqueHandle pipe (
            ::CreateFileW (path.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));

        if (pipe.get() != INVALID_HANDLE_VALUE)
            return pipe;

        const auto error = ::GetLastError();
        const auto now = juce::Time::getMillisecondCounter();

        if ((error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND) || now >= giveUpAt)
            return {};

        if (error == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW (path.toWideCharPointer(), juce::jmin<DWORD> (giveUpAt - now, 100));
        else
            ::Sleep (20);
    }
}

DWORD remainingMs (juce::uint32 giveUpAt)
{
    const auto now = juce::Time::getMillisecondCounter();
    return now >= giveUpAt ? 0 : giveUpAt - now;
}
} // namespace

juce::String WindowsSingleInstance::channelNameFor (const juce::String& applicationId)
{
    const auto sid = currentUserSid();

    if (sid.isEmpty())
        return {};

    // FNV-1a over the id and the SID: names only need to differ, not to be secret.
    juce::uint64 hash = 0xcbf29ce484222325ull;

    const auto hashed = applicationId + "|" + sid;

    for (const auto* byte = hashed.toRawUTF8(); *byte != 0; ++byte)
        hash = (hash ^ (juce::uint8) *byte) * 0x100000001b3ull;

    const auto safeId =
        applicationId.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.")
            .substring (0, 40);
    return safeId + "-" + juce::String::toHexString ((juce::int64) hash);
}

SingleInstance::Claim SingleInstance::claim (const juce::String& applicationId, MessageHandler handler)
{
    Claim result;
    const auto name = WindowsSingleInstance::channelNameFor (applicationId);

    if (name.isEmpty())
    {
        result.problem = "the user's SID could not be read";
        return result;
    }

    UniqueHandle mutex (::CreateMutexW (nullptr, FALSE, ("Local\\" + name).toWideCharPointer()));

    if (mutex == nullptr)
    {
        result.problem = "CreateMutex failed, win32 error " + juce::String ((juce::uint32)::GetLastError());
        return result;
    }

    if (::GetLastError() == ERROR_ALREADY_EXISTS)
    {
        result.outcome = ClaimOutcome::heldByAnother;
        return result;
    }

    // Protected (no inherited entries), full access for this user alone.
    PSECURITY_DESCRIPTOR rawDescriptor = nullptr;
    const auto sddl = "D:P(A;;GA;;;" + currentUserSid() + ")";

    if (! ::ConvertStringSecurityDescriptorToSecurityDescriptorW (sddl.toWideCharPointer(), SDDL_REVISION_1,
                                                                  &rawDescriptor, nullptr))
    {
        result.problem = "the pipe's access list could not be built";
        return result;
    }

    const std::unique_ptr<void, LocalFreer> descriptor (rawDescriptor);
    SECURITY_ATTRIBUTES attributes{sizeof (SECURITY_ATTRIBUTES), rawDescriptor, FALSE};
    UniqueHandle pipe (::CreateNamedPipeW (
        pipePathFor (name).toWideCharPointer(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 16,
        (DWORD) WindowsSingleInstance::maxMessageBytes + 1, 0, &attributes));

    if (pipe.get() == INVALID_HANDLE_VALUE)
    {
        result.problem =
            "the pipe could not be created, win32 error " + juce::String ((juce::uint32)::GetLastError());
        return result;
    }

    UniqueHandle stopEvent (::CreateEventW (nullptr, TRUE, FALSE, nullptr));

    if (stopEvent == nullptr)
    {
        result.problem = "CreateEvent failed";
        return result;
    }

    result.outcome = ClaimOutcome::claimed;
    result.instance.reset (new WindowsSingleInstance (mutex.release(), pipe.release(), stopEvent.release(),
                                                      std::move (handler)));
    return result;
}

bool SingleInstance::sendToRunningInstance (const juce::String& applicationId,
                                            const juce::String& commandLine, int timeoutMs)
{
    const auto name = WindowsSingleInstance::channelNameFor (applicationId);
    const auto bytes = (DWORD) commandLine.getNumBytesAsUTF8();

    if (name.isEmpty() || bytes > (DWORD) WindowsSingleInstance::maxMessageBytes)
        return false;

    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    const auto pipe = connectToPipe (pipePathFor (name), giveUpAt);

    if (pipe == nullptr)
        return false;

    DWORD mode = PIPE_READMODE_MESSAGE;

    if (! ::SetNamedPipeHandleState (pipe.get(), &mode, nullptr, nullptr) || ! servedBySameUser (pipe.get()))
        return false;

    // A leading mark keeps an empty command line (a plain relaunch) from being an empty message, which
    // not every pipe implementation passes on.
    auto message = lineMark + commandLine;
    DWORD transferred = 0;

    if (! transfer (pipe.get(), true, const_cast<char*> (message.toRawUTF8()), bytes + 1, nullptr,
                    remainingMs (giveUpAt), transferred) ||
        transferred != bytes + 1)
        return false;

    char answer = 0;
    return transfer (pipe.get(), false, &answer, 1, nullptr, remainingMs (giveUpAt), transferred) &&
           transferred == 1 && answer == 1;
}

WindowsSingleInstance::WindowsSingleInstance (void* mutexToHold, void* pipeToServe, void* stop,
                                              MessageHandler handlerToCall)
    : mutex (mutexToHold)
    , pipe (pipeToServe)
    , stopEvent (stop)
    , handler (std::move (handlerToCall))
{
    listener = std::thread ([this] { listen(); });
}

WindowsSingleInstance::~WindowsSingleInstance()
{
    ::SetEvent (stopEvent);

    if (listener.joinable())
        listener.join();

    ::CloseHandle (pipe);
    ::CloseHandle (stopEvent);
    // Released last: a new claim must not succeed while this pipe name is still in use.
    ::CloseHandle (mutex);
}

void WindowsSingleInstance::listen()
{
    while (::WaitForSingleObject (stopEvent, 0) == WAIT_TIMEOUT)
    {
        if (waitForClient())
            serve();

        ::DisconnectNamedPipe (pipe);
    }
}

bool WindowsSingleInstance::waitForClient()
{
    OVERLAPPED overlapped{};
    const UniqueHandle event (::CreateEventW (nullptr, TRUE, FALSE, nullptr));

    if (event == nullptr)
        return false;

    overlapped.hEvent = event.get();

    if (::ConnectNamedPipe (pipe, &overlapped))
        return true;

    const auto error = ::GetLastError();

    if (error == ERROR_PIPE_CONNECTED)
        return true;

    if (error != ERROR_IO_PENDING)
    {
        // Not expected; a pause keeps a persistent failure from spinning the thread.
        ::WaitForSingleObject (stopEvent, 100);
        return false;
    }

    DWORD ignored = 0;
    return finishOverlapped (pipe, overlapped, stopEvent, INFINITE, ignored);
}

void WindowsSingleInstance::serve()
{
    std::vector<char> buffer ((size_t) maxMessageBytes + 1);
    DWORD received = 0;

    if (! transfer (pipe, false, buffer.data(), (DWORD) buffer.size(), stopEvent, exchangeTimeoutMs,
                    received) ||
        received == 0 || buffer[0] != lineMark[0])
        return;

    const auto commandLine = juce::String::fromUTF8 (buffer.data() + 1, (int) received - 1);

    if (! handler (commandLine))
        return;

    char taken = 1;
    DWORD written = 0;

    if (! transfer (pipe, true, &taken, 1, stopEvent, exchangeTimeoutMs, written))
        return;

    // Disconnecting drops what the sender has not read yet, so wait for it to close its end first.
    char ignored = 0;
    transfer (pipe, false, &ignored, 1, stopEvent, exchangeTimeoutMs, received);
}
} // namespace hub::platform
