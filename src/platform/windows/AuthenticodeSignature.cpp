#include "platform/windows/WindowsApi.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "platform/windows/AuthenticodeSignature.h"

#include <memory>
#include <vector>

namespace hub::platform
{
namespace
{
/** The signing certificate's name and thumbprint, as far as they could be read. */
struct Signer
{
    std::optional<juce::String> name;
    juce::String thumbprint;
};

/** Asks the system's Authenticode policy whether it trusts the file. Revocation is not checked: the
    answer must not depend on reaching a revocation server, and a revoked signer's updates are pulled from
    the service anyway. */
LONG verifyTrust (const juce::File& file)
{
    const auto path = file.getFullPathName();

    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof (fileInfo);
    fileInfo.pcwszFilePath = path.toWideCharPointer();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof (data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const auto result = WinVerifyTrust (static_cast<HWND> (INVALID_HANDLE_VALUE), &policy, &data);

    // The verify step keeps state for later queries; it is released whatever the answer was.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust (static_cast<HWND> (INVALID_HANDLE_VALUE), &policy, &data);
    return result;
}

struct StoreCloser
{
    void operator() (HCERTSTORE store) const { CertCloseStore (store, 0); }
};

struct MessageCloser
{
    void operator() (HCRYPTMSG message) const { CryptMsgClose (message); }
};

struct CertificateFreer
{
    void operator() (PCCERT_CONTEXT certificate) const { CertFreeCertificateContext (certificate); }
};

std::optional<juce::String> subjectName (PCCERT_CONTEXT certificate)
{
    const auto length =
        CertGetNameStringW (certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);

    if (length <= 1)
        return std::nullopt;

    std::vector<wchar_t> name (length);
    CertGetNameStringW (certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), length);
    return juce::String (name.data());
}

juce::String thumbprintOf (PCCERT_CONTEXT certificate)
{
    BYTE hash[20] = {};
    DWORD size = sizeof (hash);

    if (! CertGetCertificateContextProperty (certificate, CERT_HASH_PROP_ID, hash, &size))
        return {};

    return juce::String::toHexString (hash, (int) size, 0).toUpperCase();
}

/** Reads the signer of the signature embedded in the file: the signer info of its PKCS #7 message names
    the certificate (issuer and serial number) to look up among the certificates the message carries. */
Signer readSigner (const juce::File& file)
{
    const auto path = file.getFullPathName();
    HCERTSTORE rawStore = nullptr;
    HCRYPTMSG rawMessage = nullptr;

    if (! CryptQueryObject (CERT_QUERY_OBJECT_FILE, path.toWideCharPointer(),
                            CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY, 0,
                            nullptr, nullptr, nullptr, &rawStore, &rawMessage, nullptr))
        return {};

    const std::unique_ptr<void, StoreCloser> store (rawStore);
    const std::unique_ptr<void, MessageCloser> message (rawMessage);

    DWORD infoSize = 0;

    if (! CryptMsgGetParam (message.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &infoSize) || infoSize == 0)
        return {};

    std::vector<BYTE> infoBytes (infoSize);

    if (! CryptMsgGetParam (message.get(), CMSG_SIGNER_INFO_PARAM, 0, infoBytes.data(), &infoSize))
        return {};

    const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*> (infoBytes.data());
    CERT_INFO wanted{};
    wanted.Issuer = info->Issuer;
    wanted.SerialNumber = info->SerialNumber;

    const std::unique_ptr<const CERT_CONTEXT, CertificateFreer> certificate (CertFindCertificateInStore (
        store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));

    if (certificate == nullptr)
        return {};

    return {subjectName (certificate.get()), thumbprintOf (certificate.get())};
}

juce::String thumbprintSuffix (const juce::String& thumbprint)
{
    return thumbprint.isNotEmpty() ? " thumbprint=" + thumbprint : juce::String();
}
} // namespace

juce::String trustResultWord (std::uint32_t code)
{
    switch (code)
    {
        case 0x80092026u:
            return "blocked by local security settings";
        case 0x80096010u:
            return "bad digest (the file was changed after signing)";
        case 0x800B0001u:
            return "trust provider unknown";
        case 0x800B0004u:
            return "subject not trusted";
        case 0x800B0100u:
            return "no signature";
        case 0x800B0101u:
            return "certificate expired (no valid timestamp)";
        case 0x800B0109u:
            return "untrusted root";
        case 0x800B010Au:
            return "chain could not be built";
        case 0x800B0111u:
            return "explicitly distrusted";
        default:
            break;
    }

    return "0x" + juce::String::toHexString ((juce::int64) code).toUpperCase();
}

SignatureVerdict signerVerdict (const std::optional<juce::String>& signerName, const juce::String& thumbprint,
                                const juce::String& expectedSigner)
{
    if (signerName && *signerName == expectedSigner)
        return {0, "Authenticode trusted, signer \"" + *signerName + "\"" + thumbprintSuffix (thumbprint)};

    return {5, "signed by \"" + signerName.value_or ("<unreadable>") + "\", expected \"" + expectedSigner +
                   "\"" + thumbprintSuffix (thumbprint)};
}

// Windows programs carry their signature inside (Authenticode), so the detached signature, the digest and
// the Ed25519 keys are not needed here: the system decides whether the file is trusted, and the signing
// certificate's name says whether the maker signed it.
SignatureVerdict checkInstallerSignature (const InstallerSignatureSubject& subject)
{
    if (! subject.file.existsAsFile())
        return {4, "the downloaded file is not on disk: " + subject.file.getFullPathName()};

    if (const auto result = verifyTrust (subject.file); result != 0)
        return {4, "WinVerifyTrust: " + trustResultWord ((std::uint32_t) result)};

    const auto signer = readSigner (subject.file);
    return signerVerdict (signer.name, signer.thumbprint, subject.expectedSigner);
}
} // namespace hub::platform
