/* Writes the arguments it was started with, as the C runtime's rules read them from its command line, to
   the file named by its first argument: one UTF-8 line per later argument. The file appears whole (it is
   written under another name and renamed), so a test can wait for it. */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <stdlib.h>
#include <wchar.h>

int main (void)
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW (GetCommandLineW(), &count);

    if (words == NULL || count < 2)
        return 2;

    size_t nameLength = wcslen (words[1]);
    wchar_t* partName = calloc (nameLength + 6, sizeof (wchar_t));
    wcscpy (partName, words[1]);
    wcscat (partName, L".part");

    HANDLE file = CreateFileW (partName, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);

    if (file == INVALID_HANDLE_VALUE)
        return 3;

    for (int i = 2; i < count; ++i)
    {
        char buffer[4096];
        int bytes = WideCharToMultiByte (CP_UTF8, 0, words[i], -1, buffer, sizeof (buffer) - 1, NULL, NULL);
        DWORD written = 0;

        if (bytes <= 0)
            return 4;

        buffer[bytes - 1] = '\n'; /* in place of the terminating zero */
        WriteFile (file, buffer, (DWORD) bytes, &written, NULL);
    }

    CloseHandle (file);
    return MoveFileExW (partName, words[1], MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
