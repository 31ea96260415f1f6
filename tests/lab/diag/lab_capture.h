// A capture on one interface of the lab's pc that runs beside a test and
// keeps the frames matching a filter, so that tests can see what was sent.
#pragma once

#include <pcap/pcap.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LabCapture {
 public:
  LabCapture(const std::string& interface_name, const std::string& filter) {
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_ = pcap_open_live(interface_name.c_str(), 2048, 0, 50, error);
    if (pcap_ == nullptr) {
      error_ = error;
      return;
    }
    bpf_program program{};
    if (pcap_compile(pcap_, &program, filter.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0 ||
        pcap_setfilter(pcap_, &program) != 0) {
      error_ = pcap_geterr(pcap_);
      pcap_freecode(&program);
      pcap_close(pcap_);
      pcap_ = nullptr;
      return;
    }
    pcap_freecode(&program);
    pcap_setnonblock(pcap_, 1, error);
    thread_ = std::thread([this] { Run(); });
  }
  ~LabCapture() { Stop(); }

  bool ok() const { return pcap_ != nullptr; }
  const std::string& error() const { return error_; }

  // Ends the capture; the frames stay readable.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (pcap_ != nullptr) pcap_close(pcap_);
    pcap_ = nullptr;
  }

  std::vector<std::vector<unsigned char>> Frames() {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
  }

 private:
  void Run() {
    while (!stop_) {
      int got = pcap_dispatch(pcap_, -1, &LabCapture::Keep, reinterpret_cast<u_char*>(this));
      if (got <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  static void Keep(u_char* self, const pcap_pkthdr* header, const u_char* bytes) {
    auto* capture = reinterpret_cast<LabCapture*>(self);
    std::lock_guard<std::mutex> guard(capture->lock_);
    capture->frames_.emplace_back(bytes, bytes + header->caplen);
  }

  pcap_t* pcap_ = nullptr;
  std::string error_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::vector<unsigned char>> frames_;
};
