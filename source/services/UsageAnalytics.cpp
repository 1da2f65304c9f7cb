/*
 * Sends at most one usage ping per UTC day from a background thread, coordinated across processes
 * through a state file and a lock file in a per-user folder. The thread wakes after wakeIntervalMs
 * or when signalled, and acts only when usageSeen was set since the last wake. makeAttempt then
 * records the day, recordAttemptAndDecide takes the cross-process lock and reads, decides and
 * rewrites the installation state, and sendPing posts the request. The destructor sets the exit
 * flag, cancels shutdownCanceller and wakes the thread before joining it, so a wait or a request
 * in flight ends without delay.
 */
#include "services/UsageAnalytics.h"

#include "services/DeviceHash.h"
#include "services/ServiceEndpoints.h"
#include "services/UsageState.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace tandrel::analytics
{

namespace
{
    /** An exclusive, non-blocking lock on the lock file, held for the object's life. */
    class StateFileLock
    {
    public:
        // The lock is tried once without waiting; if another process holds it, isLocked is false
        // and the caller gives up rather than blocking.
        explicit StateFileLock (const juce::File& lockFile)
        {
           #if JUCE_WINDOWS
            // Windows locks by name, so the name comes from a 64-bit hash of the lock file's path,
            // and processes using the same folder meet on the same lock.
            interProcessLock = std::make_unique<juce::InterProcessLock> ("Tandrel usage " + juce::String::toHexString (lockFile.getFullPathName().hashCode64()));
            locked = interProcessLock->enter (0);
           #else
            // The file is created if missing, readable only by the user (0600), and O_CLOEXEC
            // keeps the descriptor, and with it the lock, from passing to programs this process
            // executes.
            descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

            if (descriptor >= 0)
                locked = ::flock (descriptor, LOCK_EX | LOCK_NB) == 0;
           #endif
        }

        ~StateFileLock()
        {
           #if JUCE_WINDOWS
            if (locked)
                interProcessLock->exit();
           #else
            // Closing the descriptor releases the lock.
            if (descriptor >= 0)
                ::close (descriptor);
           #endif
        }

        bool isLocked() const noexcept { return locked; }

    private:
       #if JUCE_WINDOWS
        std::unique_ptr<juce::InterProcessLock> interProcessLock;
       #else
        int descriptor = -1;
       #endif
        bool locked = false;

        JUCE_DECLARE_NON_COPYABLE (StateFileLock)
    };

    // Writes a temporary file beside the target and then replaces the target with it, so a reader
    // never sees a half-written state; line endings become CRLF.
    bool writeStateFile (const juce::File& stateFile, const juce::String& text)
    {
        juce::TemporaryFile temporary (stateFile);

        if (! temporary.getFile().replaceWithText (text, false, false, "\r\n"))
            return false;

        return temporary.overwriteTargetFileWithTemporary();
    }
}

//==============================================================================
UsageAnalytics::Settings UsageAnalytics::Settings::forThisProduct()
{
    Settings s;
    s.serviceBaseUrl = services::serviceBaseUrl();
    s.stateFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                        .getChildFile ("Oribel")
                        .getChildFile ("Tandrel");
    s.pluginVersion = services::pluginVersion();
    s.hostApplicationPath = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName();
    // Wrapped so that the hash is computed only when a ping is about to go out.
    s.deviceHash = [] { return computeDeviceHash(); };
    s.openStream = services::makeDefaultWebStreamFactory();
    s.networkUseAllowed = ! services::networkUseTurnedOff();
    return s;
}

JUCE_IMPLEMENT_SINGLETON (UsageAnalytics)

UsageAnalytics::UsageAnalytics()
    : UsageAnalytics (Settings::forThisProduct())
{
}

UsageAnalytics::UsageAnalytics (Settings settingsToUse)
    : juce::Thread ("Tandrel usage"),
      settings (std::move (settingsToUse))
{
}

UsageAnalytics::~UsageAnalytics()
{
    // No new request may start from here on, and one in progress is cut short rather than
    // holding up the host's shutdown.
    signalThreadShouldExit();
    shutdownCanceller.cancel();
    wakeEvent.signal();
    // A time-out of -1 waits without limit; the signals before it make the thread leave its wait
    // and any request at once.
    stopThread (-1);
    clearSingletonInstance();
}

UsageAnalytics& UsageAnalytics::shared()
{
    auto* instance = getInstance();
    // Each call starts the thread if it is not running, so the first caller begins the background
    // work.
    instance->start();
    return *instance;
}

void UsageAnalytics::start()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::background);
}

juce::File UsageAnalytics::getStateFile() const
{
    return settings.stateFolder.getChildFile ("analytics-v1.json");
}

juce::File UsageAnalytics::getLockFile() const
{
    return settings.stateFolder.getChildFile ("analytics-v1.json.lock");
}

//==============================================================================
void UsageAnalytics::run()
{
    // With network use turned off, or under a host whose path contains the listed text, the thread
    // ends at once and no state is touched.
    if (! settings.networkUseAllowed || settings.hostApplicationPath.containsIgnoreCase ("Pro Tools Developer"))
        return;

    while (! threadShouldExit())
    {
        wakeEvent.wait (settings.wakeIntervalMs);

        if (threadShouldExit())
            return;

        // Clears the flag as it reads it, so usage seen during an attempt triggers another check
        // on the next wake.
        if (! usageSeen.exchange (false))
            continue;

        makeAttempt();
    }
}

UsageAnalytics::AttemptOutcome UsageAnalytics::makeAttempt()
{
    const auto today = formatUtcDate (settings.clock->getCurrentTime());

    // Dates compare as text; a date that does not compare later than the last attempt's, including
    // the same day, is skipped.
    if (today.compare (lastAttemptDate) <= 0)
        return AttemptOutcome::alreadyTriedToday;

    // Recorded before anything can fail: a failed attempt is not retried until tomorrow.
    lastAttemptDate = today;

    // Checked after the date is recorded, so an insecure base URL is not tried again until the
    // next day either.
    if (! isSecureServiceUrl (settings.serviceBaseUrl))
        return AttemptOutcome::insecureServiceUrl;

    juce::String installationId;
    const auto outcome = recordAttemptAndDecide (installationId, today);

    if (outcome != AttemptOutcome::requestSent)
        return outcome;

    // No request starts once shutdown has begun, even though the state file already records
    // today's attempt.
    if (threadShouldExit() || shutdownCanceller.isCancelled())
        return AttemptOutcome::shuttingDown;

    sendPing (installationId);
    return AttemptOutcome::requestSent;
}

UsageAnalytics::AttemptOutcome UsageAnalytics::recordAttemptAndDecide (juce::String& installationId,
                                                                       const juce::String& today)
{
    // Another process may create the folder at the same moment: that is not a failure.
    if (! settings.stateFolder.isDirectory() && ! settings.stateFolder.createDirectory().wasOk()
        && ! settings.stateFolder.isDirectory())
        return AttemptOutcome::folderUnavailable;

    // Held until the function returns, so the read, the decision and the write below all happen
    // under it; a busy lock gives lockUnavailable, and with the date already recorded this process
    // does not retry today.
    const StateFileLock lock (getLockFile());

    if (! lock.isLocked())
        return AttemptOutcome::lockUnavailable;

    // The generator makes a new dashed UUID only if decideInstallationId calls it; an empty result
    // refuses the attempt.
    const auto id = decideInstallationId (readStateFile (getStateFile()), today,
                                          [] { return juce::Uuid().toDashedString(); });

    if (! id.has_value())
        return AttemptOutcome::stateRefused;

    // The state is written before the ping, so a failed write sends nothing.
    if (! writeStateFile (getStateFile(), createStateFileText (*id, today)))
        return AttemptOutcome::stateNotWritten;

    installationId = *id;
    return AttemptOutcome::requestSent;
}

void UsageAnalytics::sendPing (const juce::String& installationId)
{
    const auto deviceHash = settings.deviceHash != nullptr ? settings.deviceHash() : juce::String();
    const auto body = createUsageRequestBody (installationId, settings.pluginVersion, deviceHash);
    // Trailing slashes are trimmed so that the base URL joins the path with exactly one slash.
    const auto url = juce::URL (settings.serviceBaseUrl.trimCharactersAtEnd ("/") + "/api/analytics/usage")
                         .withPOSTData (body);

    auto stream = settings.openStream (url, true);

    if (stream == nullptr)
        return;

    stream->withCustomRequestCommand ("POST")
           .withExtraHeaders ("Content-Type: application/json\n")
           .withConnectionTimeout (settings.connectionTimeoutMs)
           .withNumRedirectsToFollow (0);

    // If the stream cannot be attached to the shutdown canceller, nothing is sent, so any request
    // that does go out can be cut short by the destructor.
    if (! shutdownCanceller.attach (*stream))
        return;

    // The answer does not matter: connecting sends the request, and the stream is dropped.
    stream->connect (nullptr);
    shutdownCanceller.detach (*stream);
}

} // namespace tandrel::analytics
