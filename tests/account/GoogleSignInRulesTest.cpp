/*
 * Checks the pure helpers behind Google sign-in: base64url encoding, the S256 challenge, the PKCE
 * text check, fresh verifier and state pairs, the browser start address, and how failure words map
 * to messages. Each test calls a helper directly with fixed inputs. The exception is the
 * fresh-values test, which compares two random draws.
 */
#include "account/GoogleSignIn.h"

#include <gtest/gtest.h>

namespace hub
{
TEST (GoogleSignInRules, base64UrlUsesTheUrlAlphabetWithoutPadding)
{
    const unsigned char bytes[] = {0xfb, 0xff, 0xbf, 0x00};
    // Three bytes give four characters and four bytes give six, with no '=' padding in either
    // case. One byte gives two characters.
    EXPECT_EQ (base64Url (bytes, 3), "-_-_");
    EXPECT_EQ (base64Url (bytes, 4), "-_-_AA");
    EXPECT_EQ (base64Url (bytes, 1), "-w");
}

TEST (GoogleSignInRules, challengeIsS256OfTheVerifier)
{
    // The worked example of RFC 7636, appendix B.
    EXPECT_EQ (pkceChallenge ("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
               "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST (GoogleSignInRules, pkceTextChecksLengthAndAlphabet)
{
    // Valid lengths run from 32 to 128. Thirty-two letters pass and 31 fail. The four-character
    // run repeated 32 times is exactly 128 characters and passes, while 129 fails. One '=', '+',
    // '/' or space after 42 letters makes the text fail, and empty text fails too.
    const struct
    {
        juce::String text;
        bool valid;
    } cases[] = {
        {juce::String::repeatedString ("a", 32), true},
        {juce::String::repeatedString ("Z9-_", 32), true},
        {juce::String::repeatedString ("a", 31), false},
        {juce::String::repeatedString ("a", 129), false},
        {juce::String::repeatedString ("a", 42) + "=", false},
        {juce::String::repeatedString ("a", 42) + "+", false},
        {juce::String::repeatedString ("a", 42) + "/", false},
        {juce::String::repeatedString ("a", 42) + " ", false},
        {{}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (isPkceText (c.text), c.valid);
    }
}

TEST (GoogleSignInRules, freshValuesAre43CharactersAndDiffer)
{
    const auto first = makePkceValues();
    const auto second = makePkceValues();

    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.verifier.length(), 43);
    EXPECT_EQ (first.state.length(), 43);
    // The challenge is recomputed from the verifier, so the returned pair must be consistent, not
    // merely well formed.
    EXPECT_EQ (first.challenge, pkceChallenge (first.verifier));
    EXPECT_NE (first.verifier, first.state);
    // Two calls must draw different verifiers and states, so neither value is fixed.
    EXPECT_NE (first.verifier, second.verifier);
    EXPECT_NE (first.state, second.state);
}

TEST (GoogleSignInRules, browserAddressAppendsToAnExistingQuery)
{
    // '?' starts the query when the address has none. When a query already exists, the new
    // parameters are joined to it with '&'.
    EXPECT_EQ (googleBrowserAddress ("https://h.example/api/googleStart", "C", "S"),
               "https://h.example/api/googleStart?challenge=C&state=S");
    EXPECT_EQ (googleBrowserAddress ("https://h.example/start?tenant=1", "C", "S"),
               "https://h.example/start?tenant=1&challenge=C&state=S");
}

TEST (GoogleSignInRules, failureWords)
{
    // Words are matched after trimming and ignoring case, so 'DENIED ' counts as denied. A denial
    // carries an empty message. Any other unknown word, including 'access_denied' and empty text,
    // falls back to the unavailable message.
    const struct
    {
        const char* word;
        bool known;
        const char* message;
    } cases[] = {
        {"denied", true, ""},
        {"DENIED ", true, ""},
        {"invalid_request", true, GoogleText::timedOut},
        {"email_unverified", true, GoogleText::emailUnverified},
        {"exchange_failed", true, GoogleText::exchangeFailed},
        {"server_error", true, GoogleText::unavailable},
        {"access_denied", false, GoogleText::unavailable},
        {"", false, GoogleText::unavailable},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.word);
        const auto failure = googleFailureFor (c.word);
        EXPECT_EQ (failure.knownWord, c.known);
        EXPECT_EQ (failure.message, juce::String (c.message));
    }
}
} // namespace hub
