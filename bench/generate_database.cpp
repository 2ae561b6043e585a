// Writes a QUARVEL.TXT of about the asked size for the benchmark: vendors in ascending order, each
// with its devices, and under the devices OEM IDs with their subsystems, revisions and X codes,
// comments and blank lines, DOS line ends throughout. The same arguments always give the same
// bytes.
//
//   zavtok_generate OUTPUT SIZE_BYTES [FAULT_RATE]   entry lines faulty at the given rate
//   zavtok_generate OUTPUT SIZE_BYTES all-faults     every entry line draws two diagnostics
//   zavtok_generate OUTPUT SIZE_BYTES real-shape     the mix of lines real databases have, clean
//
// The real-shape mode prints the mix it wrote on standard output.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: fast, and the same numbers on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // A number in [low, high].
  uint64_t Between(uint64_t low, uint64_t high) { return low + Next() % (high - low + 1); }
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }

 private:
  uint64_t state_;
};

const char* const kMakers[] = {"Northwind", "Riverbend",  "Greenlake", "Orchard",   "Stonebridge",
                               "Bluefield", "Copperline", "Harbor",    "Silverton", "Kestrel",
                               "Meridian",  "Juniper",    "Ashgrove",  "Pinecrest", "Larkspur"};
const char* const kSuffixes[] = {"Systems",  "Logic",    "Graphics", "Boards", "Semiconductor",
                                 "Networks", "Computer", "Devices",  "Labs",   "Microsystems"};
const char* const kProducts[] = {"SCSI controller",           "Ethernet adapter",
                                 "Display adapter",           "PCI to ISA bridge",
                                 "Bus master IDE controller", "Host bridge",
                                 "Audio controller",          "USB host controller",
                                 "Smart array controller",    "Modem",
                                 "Token ring adapter",        "Serial port",
                                 "Memory controller",         "Video capture card"};
const char* const kDetails[] = {
    "rev A", "desktop boards", "tower boards",     "64 MB cache", "low profile", "dual channel",
    "fast",  "wide",           "reference design", "OEM version", "mobile",      "server edition"};

template <size_t N>
const char* Pick(Random& random, const char* const (&words)[N]) {
  return words[random.Next() % N];
}

char HexDigit(unsigned value) {
  return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

class Writer {
 public:
  Writer(FILE* file, uint64_t limit, double fault_rate, uint64_t seed)
      : file_(file), limit_(limit), fault_rate_(fault_rate), random_(seed) {}

  bool Full() const { return written_ >= limit_; }
  uint64_t written() const { return written_; }
  Random& random() { return random_; }

  void Comment(const std::string& text) { Line("; " + text); }
  void Blank() { Line(""); }

  // One entry line: kind letter, TAB, the ID in `width` upper-case digits, TAB, free text. At the
  // fault rate the line gets one of the faults people make by hand.
  void Entry(char kind, uint32_t id, int width, const std::string& text) {
    std::string line(1, kind);
    line += '\t';
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) line += HexDigit((id >> shift) & 15);
    line += '\t';
    line += text;
    if (fault_rate_ > 0 && random_.Chance(fault_rate_)) {
      switch (random_.Next() % 5) {
        case 0:  // an ID digit in lower case, when it has a letter
          for (size_t i = 2; i < 2 + static_cast<size_t>(width); ++i) {
            if (line[i] >= 'A' && line[i] <= 'F') {
              line[i] = static_cast<char>(line[i] - 'A' + 'a');
              break;
            }
          }
          break;
        case 1:  // a blank where the second TAB belongs
          line[2 + width] = ' ';
          break;
        case 2:  // the free text forgotten
          line.resize(3 + width);
          break;
        case 3:  // the line listed twice
          Line(line);
          break;
        default:  // the kind letter in lower case: a line of no known kind
          line[0] = static_cast<char>(line[0] - 'A' + 'a');
          break;
      }
    }
    Line(line);
  }

  std::string Name() {
    std::string name = Pick(random_, kProducts);
    if (random_.Chance(0.6)) {
      name += ", ";
      name += Pick(random_, kDetails);
    }
    if (random_.Chance(0.15)) name += " (" + std::to_string(random_.Between(1, 64)) + " ports)";
    return name;
  }
  std::string Maker() {
    return std::string(Pick(random_, kMakers)) + ' ' + Pick(random_, kSuffixes);
  }
  // Words of the lists above, blank-separated, cut to a length in [low, high].
  std::string Text(uint64_t low, uint64_t high) {
    const size_t length = random_.Between(low, high);
    std::string text = Pick(random_, kProducts);
    while (text.size() < length) {
      text += ' ';
      text += random_.Chance(0.5) ? Pick(random_, kDetails) : Pick(random_, kMakers);
    }
    text.resize(length);
    return text;
  }

  void Line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    written_ += text.size() + 2;
  }

 private:
  FILE* file_;
  uint64_t limit_;
  double fault_rate_;
  Random random_;
  uint64_t written_ = 0;
};

// IDs that ascend from `low` towards `high` in `count` random steps.
class Ascending {
 public:
  Ascending(Random& random, uint32_t low, uint32_t high, uint64_t count)
      : random_(random), high_(high) {
    const uint64_t span = high - low;
    step_ = count == 0 ? span : span / count;
    if (step_ < 1) step_ = 1;
    next_ = low + random_.Between(0, step_ - 1);
  }
  bool Done() const { return next_ > high_; }
  uint32_t Take() {
    const uint32_t id = static_cast<uint32_t>(next_);
    next_ += random_.Between(1, 2 * step_ - 1 > 0 ? 2 * step_ - 1 : 1);
    return id;
  }

 private:
  Random& random_;
  uint64_t next_;
  uint64_t high_;
  uint64_t step_;
};

void WriteVendor(Writer& out, uint32_t vendor, uint64_t budget) {
  Random& random = out.random();
  const uint64_t start = out.written();
  out.Entry('V', vendor, 4, out.Maker());
  // About 90 bytes per device with what hangs under it.
  Ascending devices(random, 0, 0xFFFF, budget / 90 + 1);
  while (!devices.Done() && out.written() - start < budget && !out.Full()) {
    if (random.Chance(0.01)) out.Comment("checked against the vendor's data book");
    out.Entry('D', devices.Take(), 4, out.Name());
    if (random.Chance(0.3)) {
      const uint64_t oem_count = random.Between(1, 3);
      Ascending oems(random, 0x0E11, 0xFFFF, oem_count);
      for (uint64_t o = 0; o < oem_count && !oems.Done(); ++o) {
        out.Entry('O', oems.Take(), 4, out.Maker());
        const uint64_t subsystem_count = random.Between(1, 5);
        Ascending subsystems(random, 0, 0xFFFF, subsystem_count);
        for (uint64_t s = 0; s < subsystem_count && !subsystems.Done(); ++s) {
          out.Entry('S', subsystems.Take(), 4, out.Name());
        }
      }
    }
    if (random.Chance(0.25)) {
      const uint64_t revision_count = random.Between(1, 3);
      Ascending revisions(random, 0, 0xFF, revision_count);
      for (uint64_t r = 0; r < revision_count && !revisions.Done(); ++r) {
        out.Entry('R', revisions.Take(), 2, random.Chance(0.5) ? "first stepping" : "B1");
      }
    }
    if (random.Chance(0.05)) {
      out.Entry('X', static_cast<uint32_t>(random.Next()), 8, "boot ROM image");
    }
  }
  if (random.Chance(0.5)) out.Blank();
}

void WriteDatabase(Writer& out, uint64_t size) {
  out.Comment("QUARVEL.TXT - PCI identifier database, generated for the benchmark");
  out.Comment("V vendor, D device, O OEM, S subsystem, R revision, X code");
  out.Blank();
  // A real database has a few hundred bytes per vendor; with 16-bit vendor IDs a large one has
  // more devices per vendor instead.
  const uint64_t vendor_count = std::min<uint64_t>(0xFF00, std::max<uint64_t>(1, size / 500));
  Ascending vendors(out.random(), 1, 0xFFFE, vendor_count);
  for (uint64_t left = vendor_count; left > 0 && !vendors.Done() && !out.Full(); --left) {
    WriteVendor(out, vendors.Take(), (size - out.written()) / left);
  }
}

// Every entry line has a layout fault and repeats the ID of its level: after the first line of
// each kind, each draws an error line and a duplicate line. Vendor, subsystem and revision lines
// reset none of each other's levels, so the duplicates go on for ever.
void WriteAllFaults(Writer& out) {
  Random& random = out.random();
  static const char* const kLines[][4] = {
      {"V\t00ab\t", "V 00AB\t", "V\t00AB ", "V\t00AB\t"},
      {"S\t00cd\t", "S 00CD\t", "S\t00CD ", "S\t00CD\t"},
      {"R\tef\t", "R EF\t", "R\tEF ", "R\tEF\t"},
  };
  for (uint64_t n = 0; !out.Full(); ++n) {
    const uint64_t fault = random.Next() % 4;
    std::string line = kLines[n % 3][fault];
    // The last form's fault is the free text left out.
    if (fault != 3) line += out.Name();
    out.Line(line);
  }
}

// The shape real databases have: about 35 bytes a line; of the lines, devices 41%, subsystems
// 36%, OEM IDs 16%, vendors 5%, comments 2% and a few X codes; device names of 20 to 60 bytes.
// Every ID ascends within its level, so the database draws no diagnostic. Vendor IDs have 16
// bits: past about 45 MB the 65534 vendors run out, and the vendors' share shrinks in favour of
// the others (to 2.3% at 100 MB).
class RealShape {
 public:
  explicit RealShape(Writer& out) : out_(out), random_(out.random()) {}

  void Write(uint64_t size) {
    constexpr double kBytesPerLine = 35;
    constexpr double kVendorShare = 0.05;
    const auto lines = static_cast<uint64_t>(static_cast<double>(size) / kBytesPerLine);
    const uint64_t vendor_count = std::clamp<uint64_t>(
        static_cast<uint64_t>(static_cast<double>(lines) * kVendorShare), 1, 0xFFFE);
    Ascending vendors(random_, 1, 0xFFFE, vendor_count);
    Comment();
    for (uint64_t left = vendor_count; left > 0 && !vendors.Done() && !out_.Full(); --left) {
      Vendor(vendors.Take(), (size - out_.written()) / left);
    }
  }

  void PrintMix(uint64_t bytes) const {
    const uint64_t lines = vendor_ + device_ + oem_ + subsystem_ + comment_ + x_code_;
    const auto share = [lines](uint64_t n) { return 100.0 * static_cast<double>(n) / lines; };
    std::printf(
        "real shape: %.1f bytes a line; devices %.1f%%, subsystems %.1f%%, OEM IDs %.1f%%, "
        "vendors %.1f%%, comments %.1f%%, X codes %.2f%%\n",
        static_cast<double>(bytes) / lines, share(device_), share(subsystem_), share(oem_),
        share(vendor_), share(comment_), share(x_code_));
  }

 private:
  // Under each device, OEM IDs at 16/41 a device and 36/16 subsystems to an OEM ID; comments
  // and X codes between the devices.
  void Vendor(uint32_t id, uint64_t budget) {
    const uint64_t start = out_.written();
    out_.Entry('V', id, 4, out_.Maker());
    ++vendor_;
    // A device with what hangs under it takes about 80 bytes.
    Ascending devices(random_, 0, 0xFFFF, budget / 80 + 1);
    while (!devices.Done() && out_.written() - start < budget && !out_.Full()) {
      if (random_.Chance(2.0 / 41)) Comment();
      if (random_.Chance(0.0025)) {
        out_.Entry('X', static_cast<uint32_t>(random_.Next()), 8, "boot ROM image");
        ++x_code_;
      }
      out_.Entry('D', devices.Take(), 4, out_.Text(20, 60));
      ++device_;
      const uint64_t oem_count = Count(16.0 / 41);
      Ascending oems(random_, 0x0E11, 0xFFFF, oem_count + 1);
      for (uint64_t o = 0; o < oem_count && !oems.Done(); ++o) {
        out_.Entry('O', oems.Take(), 4, out_.Maker());
        ++oem_;
        // At least one subsystem, 2.25 on average.
        const uint64_t subsystem_count = 1 + Count(1.25);
        // Spaced for one more, so that the IDs never run out before the count.
        Ascending subsystems(random_, 0, 0xFFFF, subsystem_count + 1);
        for (uint64_t s = 0; s < subsystem_count && !subsystems.Done(); ++s) {
          out_.Entry('S', subsystems.Take(), 4, out_.Text(6, 22));
          ++subsystem_;
        }
      }
    }
  }

  void Comment() {
    out_.Comment(out_.Text(16, 40));
    ++comment_;
  }

  // A count of `mean` on average: its whole part, and one more at the chance of its fraction.
  uint64_t Count(double mean) {
    const auto whole = static_cast<uint64_t>(mean);
    return whole + (random_.Chance(mean - static_cast<double>(whole)) ? 1 : 0);
  }

  Writer& out_;
  Random& random_;
  uint64_t vendor_ = 0, device_ = 0, oem_ = 0, subsystem_ = 0, comment_ = 0, x_code_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUTPUT SIZE_BYTES [FAULT_RATE | all-faults | real-shape]\n",
                 argv[0]);
    return 2;
  }
  const uint64_t size = std::strtoull(argv[2], nullptr, 10);
  const bool all_faults = argc == 4 && std::strcmp(argv[3], "all-faults") == 0;
  const bool real_shape = argc == 4 && std::strcmp(argv[3], "real-shape") == 0;
  const double fault_rate =
      argc == 4 && !all_faults && !real_shape ? std::strtod(argv[3], nullptr) : 0.0;
  FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  Writer out(file, size, fault_rate, 0x5A5A0002u + size);
  RealShape shape(out);
  if (all_faults) {
    WriteAllFaults(out);
  } else if (real_shape) {
    shape.Write(size);
  } else {
    WriteDatabase(out, size);
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  if (real_shape) shape.PrintMix(out.written());
  return 0;
}
