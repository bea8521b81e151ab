/*
 * Runs HTTP transfers on one worker thread that drives a libcurl multi handle, while the main
 * thread owns the bookkeeping and runs the completions. Start puts a transfer in the active list
 * and in a mutex-guarded queue, then wakes the worker, which sets it up, runs it, classifies the
 * outcome and posts it back to Finish. Aborts and time-outs go straight to Finish and queue the
 * transfer for removal by the worker. Whichever ending reaches Finish first wins, and later ones
 * are ignored. The curl handles are released on the worker, which must be joined before the multi
 * handle is cleaned up.
 */
#include "engine/net/HttpService.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/net/TrustStore.h"
#include "engine/net/Uri.h"
#include "engine/text/Format.h"
#include "engine/text/Text.h"

namespace engine {

// One request, shared by the caller, the main thread's list and the worker. The options and CA
// path are filled in before the transfer is queued and only read afterwards; the cancelled flag is
// atomic because both threads use it.
struct HttpService::Transfer {
  HttpRequestOptions options;
  std::string caFile;
  std::atomic<bool> cancelled{false};
  // Main thread only.
  bool finished = false;
  double startTime = 0;
  Completion done;
  // Worker thread only.
  CURL* easy = nullptr;
  // curl does not copy this list, so it must outlive the easy handle's use of it.
  curl_slist* headerList = nullptr;
  std::string statusLine;
  HttpHeaders receivedHeaders;
  std::string receivedBody;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
};

struct HttpService::Core : std::enable_shared_from_this<Core> {
  CURLM* multi = nullptr;
  std::thread worker;
  std::mutex mutex;
  std::deque<std::shared_ptr<Transfer>> toAdd;
  std::deque<std::shared_ptr<Transfer>> toRemove;
  std::atomic<bool> stopping{false};
  // Worker-owned.
  std::vector<std::shared_ptr<Transfer>> running;
  // Main-thread-owned.
  std::vector<std::shared_ptr<Transfer>> active;

  // Works from another thread, and a wake-up sent before the worker enters its poll makes that
  // poll return at once, so it is not lost.
  void Wake() { curl_multi_wakeup(multi); }

  // ---- worker side ----
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->receivedBody.append(data, size * count);
    // Returning any other count would make curl fail the transfer with CURLE_WRITE_ERROR.
    return size * count;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new response (after a 100 Continue, or a proxy's): start over.
      t->statusLine = std::string(line);
      t->receivedHeaders.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      t->receivedHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return size * count;
  }

  bool Setup(Transfer& t) {
    CURL* e = curl_easy_init();
    if (!e) return false;
    t.easy = e;
    const auto& o = t.options;
    // Lets Run get from a finished curl handle back to its transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_URL, o.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals, which are unsuitable in a process with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.caFile.empty()) {
      curl_easy_setopt(e, CURLOPT_CAINFO, t.caFile.c_str());
      curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Core::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Core::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "zor-engine/0.1");

    const std::string& m = o.method;
    // An empty POST, PUT or PATCH still counts as sending a body, so it goes out with a length of
    // 0. A DELETE without a body only gets its method name set below.
    const bool sendsBody = !o.body.empty() || m == "POST" || m == "PUT" || m == "PATCH";
    if (m == "GET" && o.body.empty()) {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (m == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
      if (sendsBody) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. POSTFIELDS keeps only the pointer,
        // so the options must stay unchanged while the transfer runs.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, o.body.data());
      }
      // CURLOPT_POST would otherwise send the method as POST; this restores PUT, PATCH or a GET
      // with a body.
      if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
    }

    bool hasContentType = false;
    for (const auto& [name, value] : o.headers) {
      if (EqualsIgnoreCase(name, "Content-Type")) hasContentType = true;
      t.headerList = curl_slist_append(t.headerList, (name + ": " + value).c_str());
    }
    if (!o.contentType.empty() && !hasContentType) {
      t.headerList = curl_slist_append(t.headerList, ("Content-Type: " + o.contentType).c_str());
      hasContentType = true;
    }
    // A name with nothing after the colon removes a header, here the form content type curl would
    // add to a body by itself.
    if (sendsBody && !hasContentType) t.headerList = curl_slist_append(t.headerList, "Content-Type:");
    // Stops curl from sending "Expect: 100-continue" and waiting for the answer before a larger
    // body.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    return curl_multi_add_handle(multi, e) == CURLM_OK;
  }

  // Can run again on the same transfer, since the pointers are cleared, and also cleans up after a
  // Setup that failed midway. The handle leaves the multi handle before it is destroyed, and the
  // header list goes last because the handle refers to it.
  void Release(Transfer& t) {
    if (t.easy) {
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headerList) {
      curl_slist_free_all(t.headerList);
      t.headerList = nullptr;
    }
  }

  // Must run before Release, because it queries the easy handle. It moves the headers and body out
  // of the transfer, so it can be used once per transfer.
  static HttpResponse Classify(Transfer& t, CURLcode code) {
    HttpResponse r;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode = status;
    r.headers = std::move(t.receivedHeaders);
    r.body = std::move(t.receivedBody);
    if (code == CURLE_OK) {
      // A 304 is a success and a 404 a protocol error; both keep their headers and body.
      if (status >= 400) {
        r.result = HttpResult::ProtocolError;
        r.error = t.statusLine.empty() ? fmt::format("HTTP/1.1 {}", status) : t.statusLine;
      } else {
        r.result = HttpResult::Success;
      }
      return r;
    }
    switch (code) {
      case CURLE_WRITE_ERROR:
      case CURLE_BAD_CONTENT_ENCODING:
      case CURLE_FILESIZE_EXCEEDED:
      case CURLE_RECURSIVE_API_CALL:
        r.result = HttpResult::DataProcessingError;
        break;
      case CURLE_OPERATION_TIMEDOUT:
        // Setup gives curl no time limit, so this covers curl's own limits, such as the one on
        // connecting.
        r.result = HttpResult::TimedOut;
        break;
      default:
        r.result = HttpResult::ConnectionError;
        break;
    }
    r.error = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(code));
    return r;
  }

  void Run() {
    while (!stopping.load()) {
      std::deque<std::shared_ptr<Transfer>> adds, removes;
      {
        // Swapping the queues out keeps the lock short: no curl call runs under it, so Start and
        // Cancel do not wait for the network.
        std::lock_guard lock(mutex);
        adds.swap(toAdd);
        removes.swap(toRemove);
      }
      for (auto& t : adds) {
        // Cancel has already delivered this one, so nothing is posted.
        if (t->cancelled.load()) continue;
        if (Setup(*t)) {
          running.push_back(t);
        } else {
          HttpResponse r;
          r.result = HttpResult::ConnectionError;
          r.error = "The request could not be set up.";
          Release(*t);
          Deliver(t, std::move(r));
        }
      }
      for (auto& t : removes) {
        Release(*t);
        std::erase(running, t);
      }
      int stillRunning = 0;
      curl_multi_perform(multi, &stillRunning);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        // Copied now because the message does not survive removal of its handle in Release.
        const CURLcode code = msg->data.result;
        auto it = std::find_if(running.begin(), running.end(), [raw](auto& p) { return p.get() == raw; });
        if (it == running.end()) continue;
        // This copy keeps the transfer alive once it is erased from the list.
        auto t = *it;
        running.erase(it);
        HttpResponse r = Classify(*t, code);
        Release(*t);
        Deliver(t, std::move(r));
      }
      // Sleeps until there is socket activity, a curl timer or a wake-up, for at most one second.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Nothing is delivered here; the destructor ends these transfers as aborted after the join.
    for (auto& t : running) Release(*t);
    running.clear();
  }

  void Deliver(const std::shared_ptr<Transfer>& t, HttpResponse r) {
    // The weak pointer lets a post that runs after the service is gone do nothing.
    MainThread::Post([weak = weak_from_this(), t, r = std::move(r)]() mutable {
      if (auto self = weak.lock()) self->Finish(t, std::move(r));
    });
  }

  // ---- main-thread side ----
  void Finish(const std::shared_ptr<Transfer>& t, HttpResponse r) {
    if (t->finished) return;
    t->finished = true;
    std::erase(active, t);
    // Balances BeginExternalWork in Start; the finished check above keeps it to one call per
    // transfer.
    MainThread::EndExternalWork();
    const double elapsed = Time::realtimeSinceStartup() - t->startTime;
    std::string where = t->options.url;
    if (auto uri = Uri::Parse(t->options.url)) where = uri->HostForUrl() + uri->path;
    const std::string outcome = r.responseCode > 0 ? fmt::format("{} {}", r.responseCode, HttpResultName(r.result))
                                                   : std::string(HttpResultName(r.result));
    Log::Info(fmt::format("HTTP {} {} -> {} in {} s", t->options.method, where, outcome, FormatFixed(elapsed, 3)));
    // Moved out first, so the callback's captures are freed after the call even if the caller
    // keeps the transfer.
    auto done = std::move(t->done);
    t->done = nullptr;
    if (done) {
      try {
        done(r);
      } catch (...) {
        // Stops here so that a throwing completion does not end the loops in CheckTimeouts or the
        // destructor.
        Log::CurrentException("HTTP completion");
      }
    }
  }

  void Cancel(const std::shared_ptr<Transfer>& t, HttpResult result, const char* text) {
    if (t->finished) return;
    // Set before queueing the removal, so a transfer the worker has not set up yet is skipped.
    t->cancelled = true;
    {
      std::lock_guard lock(mutex);
      toRemove.push_back(t);
    }
    Wake();
    HttpResponse r;
    r.result = result;
    r.error = text;
    // Completes without waiting for the worker, so the response carries no status, headers or
    // partial body.
    Finish(t, std::move(r));
  }

  void CheckTimeouts() {
    if (active.empty()) return;
    const double now = Time::realtimeSinceStartup();
    // Cancel erases from the active list and a completion may start new requests, so the loop
    // needs a copy.
    auto snapshot = active;
    for (auto& t : snapshot) {
      // Counts from Start, time in the queue included: started at 5.0 with a limit of 10, it ends
      // in the first frame at 15.0 or later. Zero or less means no limit.
      if (t->options.timeoutSeconds > 0 && now >= t->startTime + t->options.timeoutSeconds)
        Cancel(t, HttpResult::TimedOut, "Request timeout");
    }
  }
};

namespace {
std::once_flag g_curlInit;
}

HttpService::HttpService() : core_(std::make_shared<Core>()) {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  core_->multi = curl_multi_init();
  if (!core_->multi) throw std::runtime_error("curl_multi_init failed");
  // The raw pointer stays valid because the destructor joins the thread before giving up the core.
  core_->worker = std::thread([core = core_.get()] { core->Run(); });
  if (auto* app = Application::Current())
    hookId_ = app->AddFrameHook(FramePhase::Input, [weak = std::weak_ptr<Core>(core_)] {
      if (auto core = weak.lock()) core->CheckTimeouts();
    });
}

// The order matters: the hook goes first, then the worker is stopped and joined, and only then are
// the remaining completions run and the multi handle freed.
HttpService::~HttpService() {
  if (hookId_ != 0)
    if (auto* app = Application::Current()) app->RemoveFrameHook(hookId_);
  core_->stopping = true;
  core_->Wake();
  if (core_->worker.joinable()) core_->worker.join();
  // Whatever is still in flight ends as aborted.
  auto remaining = core_->active;
  for (auto& t : remaining) {
    HttpResponse r;
    r.result = HttpResult::Aborted;
    r.error = "Request aborted";
    core_->Finish(t, std::move(r));
  }
  curl_multi_cleanup(core_->multi);
  core_->multi = nullptr;
}

HttpService& HttpService::Current() {
  auto* app = Application::Current();
  if (!app) throw std::logic_error("HTTP requests need a running engine application.");
  return app->Service<HttpService>();
}

std::shared_ptr<HttpService::Transfer> HttpService::Start(HttpRequestOptions options, Completion done) {
  auto t = std::make_shared<Transfer>();
  t->options = std::move(options);
  t->caFile = TrustStore::caFile();
  t->done = std::move(done);
  t->startTime = Time::realtimeSinceStartup();
  // Registered before validation, so a rejected request goes through Finish like the others and
  // its external work is ended.
  core_->active.push_back(t);
  MainThread::BeginExternalWork();

  const auto uri = Uri::Parse(t->options.url);
  std::string invalid;
  if (!uri || (uri->scheme != "http" && uri->scheme != "https")) invalid = "The URL is not an http or https URL.";
  for (const auto& [name, value] : t->options.headers)
    if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
      invalid = "A request header has an invalid name or value.";
  if (!invalid.empty()) {
    HttpResponse r;
    r.result = HttpResult::ConnectionError;
    r.error = invalid;
    // Posted rather than called, so the completion does not run before the caller has the returned
    // transfer.
    core_->Deliver(t, std::move(r));
    return t;
  }
  {
    std::lock_guard lock(core_->mutex);
    core_->toAdd.push_back(t);
  }
  core_->Wake();
  return t;
}

void HttpService::Abort(const std::shared_ptr<Transfer>& transfer) {
  if (!transfer) return;
  // The active list and finished flag have no lock, so an abort from another thread is posted to
  // the main thread.
  if (!MainThread::IsMainThread()) {
    MainThread::Post([weak = std::weak_ptr<Core>(core_), transfer] {
      if (auto core = weak.lock()) core->Cancel(transfer, HttpResult::Aborted, "Request aborted");
    });
    return;
  }
  core_->Cancel(transfer, HttpResult::Aborted, "Request aborted");
}

// Already true while the completion runs. The flag is not atomic, so read it on the main thread.
bool HttpService::IsFinished(const Transfer& transfer) { return transfer.finished; }

// Includes rejected requests whose failure has not been delivered yet.
int HttpService::activeCount() const { return static_cast<int>(core_->active.size()); }

}  // namespace engine
