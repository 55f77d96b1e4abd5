#ifndef QOR_COMPANIONS_QUICKSFS_DEFLATE_PIPELINE_H_
#define QOR_COMPANIONS_QUICKSFS_DEFLATE_PIPELINE_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quicksfs {

// One piece of one file to compress, or the whole file (offset 0 and last),
// which WholeDeflater compresses. A larger file's pieces form one raw
// deflate stream made by zlib: every piece but the last ends on a byte
// boundary (a sync flush) and the next is compressed with the 32 KiB before
// it as its dictionary, so pieces compress in parallel and still
// concatenate into one valid stream.
struct ChunkJob {
  const std::string* path;
  uint64_t offset;
  uint32_t length;
  bool last;
};

struct ChunkResult {
  bool ok = false;
  uint32_t length = 0;  // of the input
  uint32_t crc = 0;
  std::string deflated;
};

// Compresses jobs on worker threads and hands the results back in job order,
// with at most a few jobs and `in_flight_limit` bytes of their input in
// memory at a time (one job more only when none is in flight).
class DeflatePipeline {
 public:
  static constexpr uint64_t kInFlightBytes = 32u << 20;

  DeflatePipeline(std::vector<ChunkJob> jobs, unsigned threads, uint64_t in_flight_limit = kInFlightBytes);
  ~DeflatePipeline();
  DeflatePipeline(const DeflatePipeline&) = delete;
  DeflatePipeline& operator=(const DeflatePipeline&) = delete;

  // The next job's result, in job order; false once every job was taken.
  bool Next(ChunkResult* result);

  // The most input that was in flight at once so far.
  uint64_t most_in_flight();

  static constexpr uint32_t kChunkSize = 1u << 20;

  // The jobs that pack a file of `size` bytes: the whole file in one up to
  // kWholeDeflateLimit, else its pieces.
  static void AddJobs(const std::string* path, uint64_t size, std::vector<ChunkJob>* jobs);

 private:
  void Work();

  std::vector<ChunkJob> jobs_;
  size_t window_;
  std::vector<ChunkResult> slots_;
  std::vector<bool> ready_;
  std::mutex mutex_;
  std::condition_variable job_wanted_;
  std::condition_variable result_ready_;
  size_t next_job_ = 0;
  size_t next_result_ = 0;
  const uint64_t in_flight_limit_;
  uint64_t in_flight_ = 0;  // input bytes of jobs taken and not yet handed back
  uint64_t most_in_flight_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Threads for compression and extraction: the machine's cores, at most 8.
unsigned WorkerThreads();

}  // namespace quicksfs

#endif  // QOR_COMPANIONS_QUICKSFS_DEFLATE_PIPELINE_H_
