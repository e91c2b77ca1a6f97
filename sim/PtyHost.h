#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/LineFaults.h"
#include "sim/LinePacer.h"
#include "sim/SimOptions.h"
#include "sim/VirtualBoard.h"

namespace wendrix::sim {

// Puts a VirtualBoard on a pseudo-terminal: programs open DevicePath() as they would a serial
// port. A thread reads what they write, hands it to the board by the line settings they applied
// and sends the board's answers back, paced and delayed as the options say.
class PtyHost {
 public:
  PtyHost(VirtualBoard& board, const SimOptions& options);
  ~PtyHost();
  PtyHost(const PtyHost&) = delete;
  PtyHost& operator=(const PtyHost&) = delete;

  // Creates the pseudo-terminal and starts serving it; false (with `error`) when it cannot.
  bool Start(std::string& error);
  // Stops serving and removes the device ("the adapter is pulled out").
  void Stop();
  const std::string& DevicePath() const { return path_; }
  // Bytes sent to the program so far.
  long BytesSent() const { return sent_.load(); }
  // Keeps every byte the program writes from now on, for BytesReceived (call before Start).
  void RecordReceivedBytes() { recordReceived_ = true; }
  // The bytes the program has written since recording began, in order, as the board received
  // them.
  std::vector<std::uint8_t> BytesReceived() const;
  // The line's random corruption so far (read after Stop).
  const LineFaults& Line() const { return line_; }

 private:
  void Serve();
  int CurrentBaud() const;
  // Sends the board's answer (or the line's own bytes) through the line's faults.
  void Deliver(std::vector<std::uint8_t>& bytes);
  // Line-rate: hands the board the received bytes whose arrival time has come.
  void FeedArrived(int baud, std::vector<std::uint8_t>& answer);
  void Flush();
  void HangUp();
  static std::int64_t NowNs();

  VirtualBoard& board_;
  SimOptions options_;
  int master_ = -1;
  // Our descriptor of the device side, never read: for its line settings, and open past a
  // hang-up to keep the device's number from the next pseudo-terminal.
  int device_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<long> sent_{0};
  long countedSent_ = 0;            // sent at the rate a hang-up counts at
  bool heardAtFaultyRate_ = false;  // the program has written at the faulty rate
  bool recordReceived_ = false;
  mutable std::mutex receivedMutex_;
  std::vector<std::uint8_t> received_;
  LinePacer sending_;   // answers on their way to the program
  LinePacer arriving_;  // line-rate: received bytes, due when the line has carried them
  LineFaults line_;
};

}  // namespace wendrix::sim
