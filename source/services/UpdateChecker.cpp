#include "services/UpdateChecker.h"

#include "services/ServiceEndpoints.h"

#include <exception>

namespace tandrel
{

namespace
{
    constexpr int readChunkBytes = 4096;
    constexpr juce::int64 secondsPerDay = 86400;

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
                            const services::WebStreamFactory& openStream, services::RequestCanceller* shutdown)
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

    struct Attachment
    {
        services::RequestCanceller* c;
        juce::WebInputStream& s;
        ~Attachment() { if (c != nullptr) c->detach (s); }
    };

    canceller.attach (*stream);
    const Attachment toDeadline { &canceller, *stream };

    // Attached to shutdown too, so that quitting ends the request instead of waiting for it.
    if (shutdown != nullptr && ! shutdown->attach (*stream))
        return {};

    const Attachment toShutdown { shutdown, *stream };
    services::RequestDeadline deadline (canceller, limits.connectionTimeoutMs + limits.readDeadlineMs);

    if (! stream->connect (nullptr) || stream->isError() || stream->getStatusCode() != 200)
        return {};

    const auto openedAt = juce::Time::getMillisecondCounterHiRes();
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

        if (stream->isExhausted())
            break;
    }

    // A transfer cut short, by the deadline, by shutdown or by the network, is not a feed.
    if (canceller.isCancelled() || (shutdown != nullptr && shutdown->isCancelled())
        || stream->isError() || (juce::int64) body.getSize() > limits.maxBodyBytes)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
}

juce::String fetchFeed (services::RequestCanceller& shutdown)
{
    return fetchFeedFrom (juce::URL (services::updateFeedUrl()), {}, services::makeDefaultWebStreamFactory(), &shutdown);
}

//==============================================================================
UpdateChecker::UpdateChecker (juce::File cacheFileToUse, juce::String installedVersionToUse,
                              juce::String osVersionToUse, FeedFetch fetchToUse, const Clock& clockToUse,
                              bool networkUseAllowedToUse)
    : cacheFile (std::move (cacheFileToUse)),
      installedVersion (std::move (installedVersionToUse)),
      osVersion (std::move (osVersionToUse)),
      fetch (std::move (fetchToUse)),
      clock (clockToUse),
      networkUseAllowed (networkUseAllowedToUse)
{
}

UpdateChecker::~UpdateChecker()
{
    // The download in flight is cancelled and returns at once; the check then finishes with
    // "Couldn't check", and the thread is joined before any member goes.
    worker.shutdown();
}

UpdateChecker& UpdateChecker::shared()
{
    static UpdateChecker instance (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                       .getChildFile ("Tandrel")
                                       .getChildFile ("update-cache.json"),
                                   services::pluginVersion(),
                                   getOperatingSystemVersionText(),
                                   [] (services::RequestCanceller& shutdown) { return fetchFeed (shutdown); },
                                   Clock::system(),
                                   ! services::networkUseTurnedOff());
    return instance;
}

juce::String UpdateChecker::getOperatingSystemVersionText()
{
    return juce::SystemStats::getOperatingSystemName().retainCharacters ("0123456789.");
}

juce::int64 UpdateChecker::now() const
{
    return clock.getCurrentTimeSeconds();
}

void UpdateChecker::checkOnEditorOpen()
{
    if (! networkUseAllowed)
        return;

    const auto nowSeconds = now();
    const auto last = lastCheckSeconds.load();

    if (last > 0 && nowSeconds - last >= 0 && nowSeconds - last < secondsPerDay)
        return;

    auto expected = false;

    if (! checkInFlight.compare_exchange_strong (expected, true))
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! updateAvailable)
            status = UpdateStatus::checking;
    }

    // Refused only while the checker is being destroyed, when nobody reads the result.
    if (! worker.post ([this] { runCheck(); }))
        checkInFlight = false;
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
        const auto cache = readUpdateCache (cacheFile, installedVersion);

        juce::var feed = cache.feed;
        bool fetchSucceeded = false;

        if (isUpdateCacheFresh (cache, nowSeconds))
        {
            lastCheckSeconds = cache.checkedAt;
            fetchSucceeded = cache.fetchSucceeded;
        }
        else
        {
            lastCheckSeconds = nowSeconds;

            try
            {
                if (auto downloaded = parseDownloadedFeed (fetch != nullptr ? fetch (worker.getCanceller()) : juce::String()))
                {
                    feed = *downloaded;
                    fetchSucceeded = true;
                }
            }
            catch (const std::exception&)
            {
                fetchSucceeded = false;
            }

            // A download cut short because the checker is going says nothing about the feed:
            // it is not recorded as an attempt, so the next process checks again.
            if (worker.getCanceller().isCancelled())
            {
                checkInFlight = false;
                return;
            }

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
    catch (const std::exception&)
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! updateAvailable)
            status = UpdateStatus::checkFailed;
    }

    checkInFlight = false;
}

//==============================================================================
juce::String getUpdateStatusTooltip (const UpdateChecker::Snapshot& snapshot)
{
    auto text = getUpdateStatusTooltip (snapshot.status);

    if (snapshot.lastCheckAttempt >= 1)
        text << "\nLast check attempt: "
             << juce::Time (snapshot.lastCheckAttempt * 1000).formatted ("%d %b %Y %H:%M");

    return text;
}

} // namespace tandrel
