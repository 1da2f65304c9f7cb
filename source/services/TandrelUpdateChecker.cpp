/*
 * Checks a web feed for newer releases. fetchFeedFrom downloads the feed under a connection
 * time-out, a reading deadline and a size cap, and returns empty on any failure. UpdateChecker
 * starts at most one check at a time from checkOnEditorOpen, runs it on a pool thread, uses a
 * fresh cache file instead of downloading when there is one, and publishes the outcome under a
 * mutex for getSnapshot. The atomic checkInFlight is set by the starter and cleared only at the
 * end of runCheck.
 */
#include "services/TandrelUpdateChecker.h"

#include "services/ServiceEndpoints.h"

#include <exception>

namespace tandrel
{

namespace
{
    constexpr int readChunkBytes = 4096;
    constexpr juce::int64 secondsPerDay = 86400;
    constexpr int jobRemovalTimeoutMs = 10000;

    juce::int64 currentSeconds()
    {
        return juce::Time::currentTimeMillis() / 1000;
    }

    // False when the folder cannot be made, the write fails or the move fails; the temporary file
    // is deleted either way.
    bool writeCacheFile (const juce::File& file, const juce::String& text)
    {
        if (! file.getParentDirectory().isDirectory() && ! file.getParentDirectory().createDirectory().wasOk())
            return false;

        const juce::TemporaryFile temporary (file);
        const auto written = temporary.getFile().replaceWithText (text, false, false, nullptr);
        const auto moved = written && temporary.overwriteTargetFileWithTemporary();
        temporary.deleteTemporaryFile();
        return moved;
    }
}

//==============================================================================
juce::String fetchFeedFrom (const juce::URL& feedUrl, const FeedDownloadLimits& limits,
                            const services::WebStreamFactory& openStream)
{
    auto stream = openStream (feedUrl, false);

    if (stream == nullptr)
        return {};

    stream->withCustomRequestCommand ("GET")
           .withExtraHeaders ("Accept: application/json\r\n")
           .withConnectionTimeout (limits.connectionTimeoutMs)
           .withNumRedirectsToFollow (0);

    // JUCE's reads block until their buffer fills or the transfer ends, so a server that
    // trickles bytes could hold a read far past any deadline checked between reads. A watcher
    // cancels the stream instead: first after the connection time-out plus the reading
    // deadline (a server that trickles its headers), then at the reading deadline.
    services::RequestCanceller canceller;
    canceller.attach (*stream);

    // Declared in this order so they are destroyed backwards: the deadline's watcher is joined
    // first, then the stream is detached, then the canceller goes, while the stream outlives all
    // three.
    struct Detach
    {
        services::RequestCanceller& c;
        juce::WebInputStream& s;
        ~Detach() { c.detach (s); }
    } detachOnReturn { canceller, *stream };
    // The first deadline covers connecting and reading together: 2000 + 6000 = 8000 ms with the
    // default limits.
    services::RequestDeadline deadline (canceller, limits.connectionTimeoutMs + limits.readDeadlineMs);

    // A redirect status fails here too, since no redirect is followed.
    if (! stream->connect (nullptr) || stream->isError() || stream->getStatusCode() != 200)
        return {};

    const auto openedAt = juce::Time::getMillisecondCounterHiRes();
    // Once connected, the watcher's deadline becomes the reading deadline alone, counted from
    // about the same moment as openedAt.
    deadline.restart (limits.readDeadlineMs);

    juce::MemoryBlock body;
    char buffer[readChunkBytes];

    for (;;)
    {
        if (juce::Time::getMillisecondCounterHiRes() - openedAt > limits.readDeadlineMs
            || (juce::int64) body.getSize() > limits.maxBodyBytes)
            return {};

        const auto bytesRead = stream->read (buffer, readChunkBytes);

        if (bytesRead <= 0)
            break;

        body.append (buffer, (size_t) bytesRead);

        // Ends the loop without another blocking read once the transfer is complete.
        if (stream->isExhausted())
            break;
    }

    // A transfer cut short, by the deadline or by the network, is not a feed.
    if (canceller.isCancelled() || stream->isError() || (juce::int64) body.getSize() > limits.maxBodyBytes)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
}

juce::String fetchFeed()
{
    return fetchFeedFrom (juce::URL (services::updateFeedUrl()));
}

//==============================================================================
UpdateChecker::UpdateChecker (juce::File cacheFileToUse, juce::String installedVersionToUse,
                              juce::String osVersionToUse, std::function<juce::String()> fetchToUse,
                              Clock clockToUse)
    : cacheFile (std::move (cacheFileToUse)),
      installedVersion (std::move (installedVersionToUse)),
      osVersion (std::move (osVersionToUse)),
      fetch (std::move (fetchToUse)),
      clock (std::move (clockToUse))
{
}

UpdateChecker::~UpdateChecker()
{
    // Waits up to jobRemovalTimeoutMs for a queued or running check, because the job captures this
    // and uses its members.
    pool.removeAllJobs (true, jobRemovalTimeoutMs);
}

UpdateChecker& UpdateChecker::shared()
{
    static UpdateChecker instance (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                       .getChildFile ("Tandrel")
                                       .getChildFile ("update-cache.json"),
                                   services::pluginVersion(),
                                   getOperatingSystemVersionText(),
                                   [] { return fetchFeed(); });
    return instance;
}

juce::String UpdateChecker::getOperatingSystemVersionText()
{
    // Keeps only digits and dots, so "Windows 10" becomes "10".
    return juce::SystemStats::getOperatingSystemName().retainCharacters ("0123456789.");
}

juce::int64 UpdateChecker::now() const
{
    return clock != nullptr ? clock() : currentSeconds();
}

void UpdateChecker::checkOnEditorOpen()
{
    const auto nowSeconds = now();
    const auto last = lastCheckSeconds.load();

    // Skips when the last check is under a day old; a clock that has gone back does not skip, e.g.
    // last = 1000 and now = 500 gives -500 and a check starts.
    if (last > 0 && nowSeconds - last >= 0 && nowSeconds - last < secondsPerDay)
        return;

    auto expected = false;

    // Only the caller that turns false into true goes on; while a check is queued or running every
    // other call returns here.
    if (! checkInFlight.compare_exchange_strong (expected, true))
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);

        // An update already shown stays shown rather than turning into "checking".
        if (! updateAvailable)
            status = UpdateStatus::checking;
    }

    pool.addJob ([this] { runCheck(); });
}

UpdateChecker::Snapshot UpdateChecker::getSnapshot() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return { updateAvailable, updateNotes, status, lastCheckAttempt };
}

void UpdateChecker::runCheck()
{
    try
    {
        const auto nowSeconds = now();
        // Reading the shared cache lets a recent check by another process stand in for a download.
        const auto cache = readUpdateCache (cacheFile, installedVersion);

        juce::var feed = cache.feed;
        bool fetchSucceeded = false;

        if (isUpdateCacheFresh (cache, nowSeconds))
        {
            // A fresh cache sets the day timer from when that check happened, so the next check
            // comes a day after it, not after now.
            lastCheckSeconds = cache.checkedAt;
            fetchSucceeded = cache.fetchSucceeded;
        }
        else
        {
            // Set before downloading, so a failed fetch still counts as today's attempt and is not
            // retried at every editor opening.
            lastCheckSeconds = nowSeconds;

            try
            {
                // When nothing usable comes back, feed keeps the cached value and fetchSucceeded
                // stays false.
                if (auto downloaded = parseDownloadedFeed (fetch != nullptr ? fetch() : juce::String()))
                {
                    feed = *downloaded;
                    fetchSucceeded = true;
                }
            }
            catch (const std::exception&)
            {
                fetchSucceeded = false;
            }

            // The attempt is cached whether or not the fetch succeeded, with fetchSucceeded
            // recording which.
            writeCacheFile (cacheFile, createUpdateCacheText (lastCheckSeconds.load(), feed,
                                                              installedVersion, fetchSucceeded));
        }

        auto result = evaluateFeed (feed, installedVersion, osVersion);

        // "Latest version" only when the download behind it succeeded.
        if (result.status == UpdateStatus::upToDate && ! fetchSucceeded)
            result.status = UpdateStatus::checkFailed;

        const std::lock_guard<std::mutex> guard (lock);
        updateAvailable = result.updateAvailable;
        updateNotes = result.updateNotes;
        status = result.status;
        lastCheckAttempt = lastCheckSeconds.load();
    }
    // Only errors of the check itself: a pool thread stopped by force unwinds through here
    // with an exception that must reach the thread's end.
    catch (const std::exception&)
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! updateAvailable)
            status = UpdateStatus::checkFailed;
    }

    // Cleared on both paths, after the outcome is published, so a later editor opening can start a
    // new check.
    checkInFlight = false;
}

//==============================================================================
juce::String getUpdateStatusTooltip (const UpdateChecker::Snapshot& snapshot)
{
    auto text = getUpdateStatusTooltip (snapshot.status);

    // Zero means no attempt yet; the seconds become milliseconds for juce::Time and are shown in
    // local time.
    if (snapshot.lastCheckAttempt >= 1)
        text << "\nLast check attempt: "
             << juce::Time (snapshot.lastCheckAttempt * 1000).formatted ("%d %b %Y %H:%M");

    return text;
}

} // namespace tandrel
