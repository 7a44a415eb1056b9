#include "downloads/HttpDownloadStream.h"
#include "support/LocalService.h"
#include "support/SelfSignedCertificate.h"

#include <httplib.h>

#include <thread>

namespace hub
{
namespace
{
/** A self-signed certificate for 127.0.0.1 and its key, written as PEM files into a folder. */
} // namespace

// The downloader's own transfer keeps a download that began on https on https: a redirect to plain http is
// refused before any request goes there, while redirects within https are followed.
TEST (HttpDownloadStream, aRedirectFromHttpsToHttpIsRefused)
{
    test::TemporaryFolder folder;
    const auto certFile = folder.path().getChildFile ("cert.pem");
    const auto keyFile = folder.path().getChildFile ("key.pem");
    // The same certificate is served by the SSLServer and handed to the stream as its trusted
    // certificate, so the handshake with a self-signed key can succeed.
    ASSERT_TRUE (test::writeSelfSignedCertificate (certFile, keyFile));

    httplib::Server plain;
    // Captured by reference in the handler; staying at zero shows that the refused redirect never
    // produced a request to the plain server.
    int plainHits = 0;
    plain.Get ("/file",
               [&plainHits] (const httplib::Request&, httplib::Response& r)
               {
                   ++plainHits;
                   r.set_content ("plain bytes", "application/octet-stream");
               });
    // bind_to_any_port returns the port it picked, and listen_after_bind then blocks while
    // serving, which is why it runs on a thread of its own.
    const auto plainPort = plain.bind_to_any_port ("127.0.0.1");
    std::thread plainThread ([&plain] { plain.listen_after_bind(); });

    httplib::SSLServer secure (certFile.getFullPathName().toRawUTF8(), keyFile.getFullPathName().toRawUTF8());
    ASSERT_TRUE (secure.is_valid());
    secure.Get ("/to-plain", [plainPort] (const httplib::Request&, httplib::Response& r)
                { r.set_redirect ("http://127.0.0.1:" + std::to_string (plainPort) + "/file"); });
    secure.Get ("/to-secure",
                [] (const httplib::Request&, httplib::Response& r) { r.set_redirect ("/file"); });
    secure.Get ("/file", [] (const httplib::Request&, httplib::Response& r)
                { r.set_content ("secure bytes", "application/octet-stream"); });
    const auto securePort = secure.bind_to_any_port ("127.0.0.1");
    std::thread secureThread ([&secure] { secure.listen_after_bind(); });
    // Without this wait of up to 5000 ms, the first fetch could reach a server that is not
    // listening yet.
    ASSERT_TRUE (test::pumpUntil ([&] { return plain.is_running() && secure.is_running(); }, 5000));

    const auto fetch = [&] (const juce::String& path) -> std::pair<int, juce::String>
    {
        HttpDownloadStream::Options options;
        options.url = "https://127.0.0.1:" + juce::String (securePort) + path;
        options.trustedCertificate = certFile;
        HttpDownloadStream stream (options);

        // A stream that cannot open gives status 0 and empty text.
        if (! stream.open())
            return {0, {}};

        char buffer[64]{};
        const auto got = stream.read (buffer, sizeof (buffer));
        // read can return a negative count; jmax clamps it to 0, so the String is then built from
        // no bytes.
        return {stream.statusCode(), juce::String (buffer, (size_t) juce::jmax ((juce::int64) 0, got))};
    };

    EXPECT_EQ (fetch ("/to-secure"), std::make_pair (200, juce::String ("secure bytes")));
    // Only the text is compared: a refused redirect must deliver none of the plain server's bytes.
    EXPECT_EQ (fetch ("/to-plain").second, juce::String());
    EXPECT_EQ (plainHits, 0);

    // listen_after_bind returns only after stop, so both servers are stopped before their threads
    // are joined.
    secure.stop();
    plain.stop();
    secureThread.join();
    plainThread.join();
}

TEST (HttpDownloadStream, headerLinesWithLineBreaksAreLeftOut)
{
    // A value smuggling a second line would otherwise send a header of its own.
    httplib::Server server;
    server.Get ("/file",
                [] (const httplib::Request& request, httplib::Response& r)
                {
                    // The body reports which of the three headers arrived, so the client can see
                    // what the server received.
                    const auto seen = std::string (request.has_header ("X-Kept") ? "kept" : "") +
                                      (request.has_header ("X-Smuggled") ? " smuggled" : "") +
                                      (request.has_header ("X-Note") ? " note" : "");
                    r.set_content (seen, "text/plain");
                });
    const auto port = server.bind_to_any_port ("127.0.0.1");
    std::thread serverThread ([&server] { server.listen_after_bind(); });
    ASSERT_TRUE (test::pumpUntil ([&] { return server.is_running(); }, 5000));

    // The stream is closed before the server stops, which would otherwise wait for its kept-alive line.
    const auto fetch = [port]() -> std::pair<int, juce::String>
    {
        HttpDownloadStream::Options options;
        options.url = "http://127.0.0.1:" + juce::String (port) + "/file";
        options.headers.add ("X-Kept: yes");
        // The expected body is "kept" alone, so the whole line is left out, including X-Note,
        // rather than cut at the line break.
        options.headers.add ("X-Note: one\r\nX-Smuggled: yes");
        HttpDownloadStream stream (options);

        if (! stream.open())
            return {0, {}};

        char buffer[64]{};
        const auto got = stream.read (buffer, sizeof (buffer));
        return {stream.statusCode(), juce::String (buffer, (size_t) juce::jmax ((juce::int64) 0, got))};
    };

    EXPECT_EQ (fetch(), std::make_pair (200, juce::String ("kept")));

    server.stop();
    serverThread.join();
}
} // namespace hub
