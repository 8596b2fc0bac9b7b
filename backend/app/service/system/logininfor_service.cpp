#include "app/service/system/logininfor_service.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_logininfor.h"
#include "common/utils/string_utils.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/dal/query.h"
#include "framework/record/record.h"

namespace service {
namespace {

// A few workers and a bounded queue: a burst of sign-ins neither waits for the database nor
// starts a thread per attempt, rows that wait together go in with one statement, and a stalled
// database cannot make the queue grow without end (rows beyond the bound are dropped).
class LogininforWriter {
 public:
  static LogininforWriter& Get() {
    // Never destroyed: workers may still be running while the process exits.
    static LogininforWriter* writer = new LogininforWriter();
    return *writer;
  }

  void Push(dto::SaveLogininforRequest row) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (closed_ || queue_.size() >= kMaxQueued) return;
      queue_.push_back(std::move(row));
    }
    ready_.notify_one();
  }

 private:
  static constexpr size_t kWorkers = 4;
  static constexpr size_t kMaxQueued = 10000;
  static constexpr size_t kMaxBatch = 200;
  static constexpr std::chrono::seconds kDrainTime{2};
  static constexpr std::chrono::seconds kFinishTime{10};

  LogininforWriter() {
    // The row's field list, a function-local static the inserts read, is built before Close is
    // registered, so that it is destroyed only after Close has stopped the workers.
    (void)record::Fields<model::SysLogininfor>();
    for (size_t i = 0; i < kWorkers; ++i) std::thread([this] { Run(); }).detach();
    // Registered after the database handle exists, so it runs before that handle is destroyed.
    std::atexit([] { Get().Close(); });
  }

  // At exit: lets the queued rows go in for a short while, then stops the workers and waits for
  // the inserts under way, so that none of them outlives the database handle.
  void Close() {
    std::unique_lock<std::mutex> lock(mu_);
    idle_.wait_for(lock, kDrainTime, [this] { return queue_.empty() && busy_ == 0; });
    closed_ = true;
    queue_.clear();
    ready_.notify_all();
    idle_.wait_for(lock, kFinishTime, [this] { return busy_ == 0; });
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    while (true) {
      ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
      if (closed_) return;
      std::vector<dto::SaveLogininforRequest> batch;
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
      ++busy_;
      lock.unlock();
      Insert(batch);
      lock.lock();
      --busy_;
      idle_.notify_all();
    }
  }

  static model::SysLogininfor ToRecord(const dto::SaveLogininforRequest& row) {
    model::SysLogininfor record = row;
    record.info_id = 0;
    model::ApplyInsertRules(record);
    return record;
  }

  // One statement for the whole batch; when it fails, each row alone, so that one row the
  // database refuses costs only that row.
  static void Insert(const std::vector<dto::SaveLogininforRequest>& batch) {
    dal::Gorm* db = dal::GormDb();
    if (db == nullptr || batch.empty()) return;
    std::vector<model::SysLogininfor> records;
    records.reserve(batch.size());
    for (const auto& row : batch) records.push_back(ToRecord(row));
    if (records.size() > 1 && dal::InsertAll(*db, records).ok()) return;
    for (auto& record : records) {
      record.info_id = 0;
      (void)dal::Insert(*db, record);
    }
  }

  std::mutex mu_;
  std::condition_variable ready_;
  std::condition_variable idle_;
  std::deque<dto::SaveLogininforRequest> queue_;
  size_t busy_ = 0;
  bool closed_ = false;
};

std::string Contains(const std::string& text) { return "%" + text + "%"; }

}  // namespace

std::string ClampUtf8(std::string_view text, size_t max_chars) {
  std::string out;
  out.reserve(std::min(text.size(), max_chars * 4));
  size_t pos = 0;
  size_t chars = 0;
  while (pos < text.size() && chars < max_chars) {
    size_t start = pos;
    if (utils::NextUtf8(text, pos)) {
      out.append(text.substr(start, pos - start));
    } else {
      out += "\xEF\xBF\xBD";
    }
    ++chars;
  }
  return out;
}

dto::SaveLogininforRequest ClampLogininfor(dto::SaveLogininforRequest row) {
  using model::SysLogininfor;
  row.user_name = ClampUtf8(row.user_name, SysLogininfor::kUserNameLength);
  row.ipaddr = ClampUtf8(row.ipaddr, SysLogininfor::kIpaddrLength);
  row.login_location = ClampUtf8(row.login_location, SysLogininfor::kLoginLocationLength);
  row.browser = ClampUtf8(row.browser, SysLogininfor::kBrowserLength);
  row.os = ClampUtf8(row.os, SysLogininfor::kOsLength);
  row.msg = ClampUtf8(row.msg, SysLogininfor::kMsgLength);
  return row;
}

void LogininforService::CreateSysLogininfor(std::string user_name, std::string ipaddr,
                                            std::string login_location, std::string browser,
                                            std::string os, std::string status, std::string msg,
                                            datetime::Datetime login_time) {
  dto::SaveLogininforRequest row;
  row.user_name = std::move(user_name);
  row.ipaddr = std::move(ipaddr);
  row.login_location = std::move(login_location);
  row.browser = std::move(browser);
  row.os = std::move(os);
  row.status = std::move(status);
  row.msg = std::move(msg);
  row.login_time = login_time;
  LogininforWriter::Get().Push(ClampLogininfor(std::move(row)));
}

ListPage<dto::LogininforListResponse> LogininforService::GetLogininforList(
    bool paging, const dto::LogininforListRequest& request) {
  dal::Query<dto::LogininforListResponse> query(db_);
  query.Table(model::SysLogininfor::TableName()).Order(request.order_by);
  if (!request.ipaddr.empty())
    query.Where("ipaddr LIKE ?", dal::MakeArgs(Contains(request.ipaddr)));
  if (!request.user_name.empty())
    query.Where("user_name LIKE ?", dal::MakeArgs(Contains(request.user_name)));
  if (!request.status.empty()) query.Where("status = ?", dal::MakeArgs(request.status));
  if (!request.login_time_begin.empty() && !request.login_time_end.empty()) {
    query.Where("login_time BETWEEN ? AND ?",
                dal::MakeArgs(request.login_time_begin, request.login_time_end));
  }
  return RunAdminList<dto::LogininforListResponse>(query, paging, request, request.selections,
                                                   "info_id");
}

common::Status LogininforService::DeleteLogininfor(const std::vector<int64_t>& ids) {
  if (ids.empty()) {
    auto deleted = dal::DeleteWhere<model::SysLogininfor>(db_, "info_id > 0", {});
    if (!deleted.ok()) return std::move(deleted).TakeError();
    return common::Ok();
  }
  dal::Args args;
  for (int64_t id : ids) args.emplace_back(id);
  auto deleted = dal::DeleteWhere<model::SysLogininfor>(
      db_, "info_id IN (" + dal::Placeholders(ids.size()) + ")", args);
  if (!deleted.ok()) return std::move(deleted).TakeError();
  return common::Ok();
}

common::Status LogininforService::CleanHistoryLogininfor(const datetime::Datetime& cut_off) {
  dal::Gorm* pool = dynamic_cast<dal::Gorm*>(&db_);
  auto remove = [&](dal::Executor& ex) -> common::Status {
    auto deleted =
        dal::DeleteWhere<model::SysLogininfor>(ex, "login_time < ?", dal::MakeArgs(cut_off));
    if (!deleted.ok()) return std::move(deleted).TakeError();
    return common::Ok();
  };
  // Already inside a transaction when the handle is one; otherwise open one on the pool.
  if (pool == nullptr) return remove(db_);
  return dal::WithTransaction(*pool, remove);
}

}  // namespace service
