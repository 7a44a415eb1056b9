#pragma once

#include "samples/SampleRecords.h"
#include "samples/SyncRules.h"
#include "samples/SyncStage.h"
#include "service/AsyncCall.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hub::samples
{
/** Called once with a file to play, or none and an error text (empty: no more precise reason). */
using ListenCompletion = std::function<void (std::optional<juce::File> file, juce::String error)>;

/** What the player needs from the fetch layer, wired by the owner. Both are called on the message thread;
    `listen` must call its completion on the message thread too. */
struct PlayerFetch
{
    /** Finds or fetches a playable file for the row. */
    std::function<void (const Row& row, ListenCompletion done)> listen;

    /** The file about to be played, so the previews cache never evicts it. May be empty. */
    std::function<void (const juce::File& file)> setFileInUse;
};

/** Where the player's sound goes: the default audio output device in the hub, a puller in tests. */
class PlayerOutput
{
public:
    virtual ~PlayerOutput() = default;

    /** Opens the output and starts pulling blocks from source (on the output's own thread). Returns an
        empty text on success, else why no output could be opened. Message thread. */
    virtual juce::String open (juce::AudioSource& source) = 0;

    /** Stops pulling from the source and releases the output. Message thread. */
    virtual void close() = 0;
};

/** The default audio output device (0 inputs, 2 outputs) through a juce::AudioDeviceManager and a
    juce::AudioSourcePlayer. A machine without any output device makes open fail with the reason. */
std::unique_ptr<PlayerOutput> makeDeviceOutput();

//==============================================================================
/** The preview player: one sample at a time, from any row, from any point, optionally looping.

    Every method and query is for the message thread. The output device's thread only pulls the transport
    (which locks itself); the read-ahead runs on the "Ombrix preview" thread. Loads are numbered: the answer
    of an older load is dropped, so a slow answer for an earlier row never starts playback of that row.
*/
class Player final : private juce::Timer
{
public:
    /** Told after every change of state, and on every timer tick while playing. Message thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void playerChanged() = 0;
    };

    static constexpr const char* noDeviceText = "No audio output device is available.";
    static constexpr const char* unsupportedText = "This file's format is not supported.";
    static constexpr const char* notPlayedText = "This sample could not be played.";

    /** `fetch` finds the files to play; `output` is opened on the first load that needs it. */
    explicit Player (PlayerFetch fetch, std::unique_ptr<PlayerOutput> output = makeDeviceOutput());
    ~Player() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    /** Plays the row from a fraction (0..1) of its length. The row already loaded only seeks (and starts
        when stopped); any other row is loaded first. */
    void play (const Row& row, double fraction = 0.0);

    /** The play button of a row: plays it, or stops it when it is the row playing or loading (a pending
        load is not cancelled). */
    void toggle (const Row& row);

    void pause();

    /** Starts the loaded sample again, from the start when it had reached its end. */
    void resume();

    /** Stops and rewinds to the start. */
    void stop();

    /** Moves to a fraction (0..1) of the loaded sample; nothing when no length is known. */
    void seek (double fraction);

    void setLooping (bool shouldLoop);

    /** The song samples are heard in: with SYNC on, the loaded sample and every later one is stretched
        and shifted to it (see sync::adjustmentFor); a change reaches the sound within one block. */
    void setSong (const sync::Song& newSong);
    const sync::Song& song() const { return songNow; }

    /** What is applied to the loaded sample; nothing applied when none is loaded or SYNC is off. */
    const sync::Adjustment& applied() const { return adjustment; }

    /** Unloads and releases the audio output; the next play opens it again. */
    void close();

    //==============================================================================
    /** The row playing or loading; an empty row (form unknown) when none. */
    const Row& current() const { return currentRow; }
    bool isPlaying() const { return playing; }
    bool isLoading() const { return loading; }
    bool isLooping() const { return looping; }
    bool isDeviceOpen() const { return deviceOpen; }

    /** The text to show for the last failure; empty when none. */
    const juce::String& error() const { return errorText; }

    /** 0 when nothing is loaded. */
    double lengthSeconds() const { return length; }
    double position() const;

    /** position ÷ length clamped to 0..1; 0 when the length is 0. */
    double progress() const;

    /** Incremented for every new load. */
    int generation() const { return loadGeneration; }

    /** The transport behind the sync stage; for measurements and tests that drive the output themselves. */
    juce::AudioTransportSource& transportSource() { return transport; }

    /** What the output pulls: the transport through the sync stage. */
    SyncStage& outputStage() { return stage; }

private:
    void timerCallback() override;
    void notify();
    void finishListen (int forGeneration, double fraction, std::optional<juce::File> file,
                       const juce::String& errorFromFetch);
    void loadFile (const juce::File& file, double fraction);
    void detachSource();
    void startPlaying();
    void closeOutput (bool tellListeners);
    bool sameRow (const Row& a, const Row& b) const;
    bool nearEnd() const;
    void applySong (bool newLoad);

    PlayerFetch fetch;
    std::unique_ptr<PlayerOutput> output;

    juce::AudioFormatManager formats;
    juce::TimeSliceThread readAhead{"Ombrix preview"};
    juce::AudioTransportSource transport;
    SyncStage stage{transport};
    std::unique_ptr<juce::AudioFormatReaderSource> source;
    sync::Song songNow;
    sync::Adjustment adjustment;

    Row currentRow;
    bool playing = false, loading = false, looping = false, deviceOpen = false;
    double length = 0.0;
    juce::String errorText;
    int loadGeneration = 0;
    juce::ListenerList<Listener> listeners;

    std::unique_ptr<AliveFlag> alive = std::make_unique<AliveFlag>();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Player)
};
} // namespace hub::samples
