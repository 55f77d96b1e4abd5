/*
 * Compresses pieces of files on worker threads while one consumer takes the results strictly in
 * job order. The constructor starts the workers. Each one claims the next job index under mutex_,
 * compresses it outside the lock with its own ChunkCompressor, and leaves the result in slot index
 * % window_. Next waits for the slot of next_result_, empties it and subtracts that job's bytes
 * from in_flight_, which may let a waiting worker claim another job. Workers stay fewer than
 * window_ jobs ahead of the consumer and within in_flight_limit_ bytes; the destructor sets
 * stopping_ and joins them.
 */
#include "deflate_pipeline.h"

#include <zlib.h>

#include <algorithm>

#include "common/native_file.h"
#include "whole_deflate.h"

namespace quicksfs {
namespace {

constexpr uint32_t kDictionarySize = 32 * 1024;

// A worker's compressors and its open file, kept across jobs.
class ChunkCompressor {
 public:
  // Negative window bits select raw deflate with no zlib header or trailer, so the pieces can be
  // joined into one stream.
  ChunkCompressor() { ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~ChunkCompressor() {
    if (ok_) deflateEnd(&stream_);
  }

  ChunkResult Compress(const ChunkJob& job) {
    ChunkResult result;
    if (!ok_ || !OpenFor(*job.path)) return result;
    // Up to 32 KiB before the piece serve as its dictionary. The first piece has none; a piece at
    // 1 MiB is read from 1 MiB − 32 KiB.
    uint32_t dictionary = job.offset >= kDictionarySize ? kDictionarySize : static_cast<uint32_t>(job.offset);
    input_.resize(dictionary + job.length);
    size_t got = 0;
    if (!file_.ReadAt(job.offset - dictionary, &input_[0], input_.size(), &got) || got != input_.size()) return result;
    result.length = job.length;
    // The CRC covers only the piece's own bytes, not the dictionary read in front of them.
    result.crc = Crc32(0, input_.data() + dictionary, job.length);
    // A job covering a whole file goes to WholeDeflater instead of the shared zlib stream.
    if (job.offset == 0 && job.last) {
      result.ok = whole_.Deflate(input_.data(), job.length, &result.deflated);
      return result;
    }

    const Bytef* data = reinterpret_cast<const Bytef*>(input_.data());
    // The stream is reused across jobs, so it is reset first; the dictionary must be set after the
    // reset and before any deflate call.
    deflateReset(&stream_);
    if (dictionary > 0 && deflateSetDictionary(&stream_, data, dictionary) != Z_OK) return result;
    // The buffer is sized for the whole output, so a single deflate call is expected to compress
    // the whole piece.
    result.deflated.resize(deflateBound(&stream_, job.length) + 16);
    stream_.next_in = const_cast<Bytef*>(data + dictionary);
    stream_.avail_in = job.length;
    stream_.next_out = reinterpret_cast<Bytef*>(&result.deflated[0]);
    stream_.avail_out = static_cast<uInt>(result.deflated.size());
    // A sync flush ends a middle piece on a byte boundary without a final block; only the last
    // piece finishes the stream.
    int code = deflate(&stream_, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    // The last piece must reach stream end, and any other piece must consume all its input;
    // otherwise the result keeps ok false.
    bool complete = job.last ? code == Z_STREAM_END : (code == Z_OK && stream_.avail_in == 0);
    if (!complete) return result;
    result.deflated.resize(result.deflated.size() - stream_.avail_out);
    result.ok = true;
    return result;
  }

 private:
  bool OpenFor(const std::string& path) {
    // Consecutive jobs from the same file reuse the open handle; paths are compared by content.
    if (file_.is_open() && path == open_path_) return true;
    open_path_ = path;
    return file_.OpenRead(path);
  }

  WholeDeflater whole_;
  z_stream stream_ = {};
  bool ok_ = false;
  companion::File file_;
  std::string open_path_;
  std::string input_;
};

}  // namespace

unsigned WorkerThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, so at least one thread is returned.
  return std::max(1u, std::min(cores, 8u));
}

void DeflatePipeline::AddJobs(const std::string* path, uint64_t size, std::vector<ChunkJob>* jobs) {
  // A file no larger than kWholeDeflateLimit becomes one job. Otherwise 2.5 MiB, for example,
  // gives pieces at 0, 1 MiB and 2 MiB of 1, 1 and 0.5 MiB, and only the last is marked last.
  if (size <= kWholeDeflateLimit) {
    jobs->push_back({path, 0, static_cast<uint32_t>(size), true});
    return;
  }
  for (uint64_t at = 0; at < size; at += kChunkSize) {
    uint64_t left = size - at;
    jobs->push_back({path, at, static_cast<uint32_t>(std::min<uint64_t>(left, kChunkSize)), left <= kChunkSize});
  }
}

// With 8 threads the window is 25 slots. The window uses the requested thread count, before the
// clamp below.
DeflatePipeline::DeflatePipeline(std::vector<ChunkJob> jobs, unsigned threads, uint64_t in_flight_limit)
    : jobs_(std::move(jobs)),
      window_(threads * 3 + 1),
      slots_(window_),
      ready_(window_, false),
      in_flight_limit_(in_flight_limit) {
  // No more workers are started than there are jobs.
  threads = static_cast<unsigned>(std::min<size_t>(threads, jobs_.size()));
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

DeflatePipeline::~DeflatePipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // Wakes the waiting workers so they see stopping_ and return. A worker that is compressing
  // finishes its job first.
  job_wanted_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool DeflatePipeline::Next(ChunkResult* result) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (next_result_ >= jobs_.size()) return false;
  size_t slot = next_result_ % window_;
  // Workers never claim a job window_ or more past next_result_, so no two jobs that share this
  // slot can be pending at once.
  result_ready_.wait(lock, [&] { return ready_[slot]; });
  *result = std::move(slots_[slot]);
  ready_[slot] = false;
  // Freeing the job's bytes and notifying lets a worker held back by the window or the byte limit
  // continue.
  in_flight_ -= jobs_[next_result_].length;
  ++next_result_;
  job_wanted_.notify_all();
  return true;
}

uint64_t DeflatePipeline::most_in_flight() {
  std::lock_guard<std::mutex> lock(mutex_);
  return most_in_flight_;
}

void DeflatePipeline::Work() {
  ChunkCompressor compressor;
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      job_wanted_.wait(lock, [&] {
        // Workers wake to return when stopping or out of jobs. Otherwise a job needs both a free
        // place in the window and room in the byte limit, and in_flight_ == 0 lets one job larger
        // than the limit run alone.
        return stopping_ || next_job_ >= jobs_.size() ||
               (next_job_ < next_result_ + window_ &&
                (in_flight_ == 0 || in_flight_ + jobs_[next_job_].length <= in_flight_limit_));
      });
      if (stopping_ || next_job_ >= jobs_.size()) return;
      index = next_job_++;
      in_flight_ += jobs_[index].length;
      most_in_flight_ = std::max(most_in_flight_, in_flight_);
    }
    // Compression runs outside the lock so workers proceed in parallel.
    ChunkResult result = compressor.Compress(jobs_[index]);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[index % window_] = std::move(result);
      ready_[index % window_] = true;
    }
    // Notifies after the lock is released; Next waits for one particular slot, so every waiter is
    // woken.
    result_ready_.notify_all();
  }
}

}  // namespace quicksfs
