#include "downloads/HttpDownloadStream.h"
#include "support/LocalService.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <thread>

namespace hub
{
namespace
{
/** A self-signed certificate for 127.0.0.1 and its key, written as PEM files into a folder. */
bool writeSelfSignedCertificate (const juce::File& certFile, const juce::File& keyFile)
{
    EVP_PKEY* key = EVP_RSA_gen (2048);
    X509* cert = X509_new();
    bool ok = key != nullptr && cert != nullptr;

    if (ok)
    {
        X509_set_version (cert, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (cert), 1);
        X509_gmtime_adj (X509_getm_notBefore (cert), -60);
        X509_gmtime_adj (X509_getm_notAfter (cert), 3600);
        X509_set_pubkey (cert, key);
        auto* name = X509_get_subject_name (cert);
        X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, (const unsigned char*) "127.0.0.1", -1, -1, 0);
        X509_set_issuer_name (cert, name);

        X509V3_CTX context;
        X509V3_set_ctx_nodb (&context);
        X509V3_set_ctx (&context, cert, cert, nullptr, nullptr, 0);

        for (const auto& [nid, value] : {std::pair<int, const char*>{NID_subject_alt_name, "IP:127.0.0.1"},
                                         {NID_basic_constraints, "critical,CA:TRUE"}})
        {
            auto* extension = X509V3_EXT_conf_nid (nullptr, &context, nid, value);
            ok = ok && extension != nullptr && X509_add_ext (cert, extension, -1) == 1;
            X509_EXTENSION_free (extension);
        }

        ok = ok && X509_sign (cert, key, EVP_sha256()) > 0;
    }

    if (ok)
    {
        auto* certOut = BIO_new_file (certFile.getFullPathName().toRawUTF8(), "w");
        auto* keyOut = BIO_new_file (keyFile.getFullPathName().toRawUTF8(), "w");
        ok = certOut != nullptr && keyOut != nullptr && PEM_write_bio_X509 (certOut, cert) == 1 &&
             PEM_write_bio_PrivateKey (keyOut, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        BIO_free (certOut);
        BIO_free (keyOut);
    }

    X509_free (cert);
    EVP_PKEY_free (key);
    return ok;
}
} // namespace

// The downloader's own transfer keeps a download that began on https on https: a redirect to plain http is
// refused before any request goes there, while redirects within https are followed.
TEST (HttpDownloadStream, aRedirectFromHttpsToHttpIsRefused)
{
    test::TemporaryFolder folder;
    const auto certFile = folder.path().getChildFile ("cert.pem");
    const auto keyFile = folder.path().getChildFile ("key.pem");
    ASSERT_TRUE (writeSelfSignedCertificate (certFile, keyFile));

    httplib::Server plain;
    int plainHits = 0;
    plain.Get ("/file",
               [&plainHits] (const httplib::Request&, httplib::Response& r)
               {
                   ++plainHits;
                   r.set_content ("plain bytes", "application/octet-stream");
               });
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
    ASSERT_TRUE (test::pumpUntil ([&] { return plain.is_running() && secure.is_running(); }, 5000));

    const auto fetch = [&] (const juce::String& path) -> std::pair<int, juce::String>
    {
        HttpDownloadStream::Options options;
        options.url = "https://127.0.0.1:" + juce::String (securePort) + path;
        options.trustedCertificate = certFile;
        HttpDownloadStream stream (options);

        if (! stream.open())
            return {0, {}};

        char buffer[64]{};
        const auto got = stream.read (buffer, sizeof (buffer));
        return {stream.statusCode(), juce::String (buffer, (size_t) juce::jmax ((juce::int64) 0, got))};
    };

    EXPECT_EQ (fetch ("/to-secure"), std::make_pair (200, juce::String ("secure bytes")));
    EXPECT_EQ (fetch ("/to-plain").second, juce::String());
    EXPECT_EQ (plainHits, 0);

    secure.stop();
    plain.stop();
    secureThread.join();
    plainThread.join();
}
} // namespace hub
