/*
 * Builds an RSA key and an X.509 certificate signed with that same key in memory with OpenSSL,
 * then writes both as PEM. The ok flag carries through every step, so once one step fails the
 * later ones are skipped. Both objects are freed on every path.
 */
#include "support/SelfSignedCertificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace hub::test
{
bool writeSelfSignedCertificate (const juce::File& certFile, const juce::File& keyFile)
{
    EVP_PKEY* key = EVP_RSA_gen (2048);
    X509* cert = X509_new();
    bool ok = key != nullptr && cert != nullptr;

    if (ok)
    {
        // The value 2 means X.509 v3, which is needed to carry the extensions added below.
        X509_set_version (cert, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (cert), 1);
        // Valid from a minute ago, so a small clock difference does not reject it, until an hour
        // from now.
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
            // Freed on each pass, since X509_add_ext keeps a copy of its own; a null extension is
            // accepted here.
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
} // namespace hub::test
