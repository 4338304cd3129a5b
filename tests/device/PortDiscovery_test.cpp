// Port discovery on a fake sysfs tree, and the port map.
#include "PortDiscovery.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platPortMap.h"
#include "platTtyEnum.h"
#include "testEnv.h"

namespace fs = std::filesystem;
using testenv::ScopedEnv;
using testenv::TempDir;

namespace {

// A sysfs tree laid out as the kernel lays it out: class/tty/<name>/device
// links to the port's device, whose "driver" and "subsystem" are links, with
// the USB device (idVendor, idProduct, product) above the interface.
class FakeSysfs {
public:
  FakeSysfs() { plat::SetSysfsRoot(m_dir.path()); }
  ~FakeSysfs() { plat::SetSysfsRoot(""); }

  // A usb-serial port (ttyUSB*): device -> interface/ttyUSBn, driver as given.
  void AddUsbSerial(const std::string& name, const std::string& driver, const char* vid, const char* pid,
                    const std::string& product = "")
  {
    fs::path usb = UsbDevice(vid, pid, product);
    fs::path port = usb / (usb.filename().string() + ":1.0") / name;
    fs::create_directories(port);
    Link(port / "driver", Driver("usb-serial", driver));
    Link(port / "subsystem", Bus("usb-serial"));
    AddClassEntry(name, port);
  }
  // A CDC ACM port (ttyACM*): device -> the interface itself.
  void AddAcm(const std::string& name, const char* vid, const char* pid, const std::string& product = "")
  {
    fs::path usb = UsbDevice(vid, pid, product);
    fs::path intf = usb / (usb.filename().string() + ":1.0");
    fs::create_directories(intf);
    Link(intf / "driver", Driver("usb", "cdc_acm"));
    Link(intf / "subsystem", Bus("usb"));
    AddClassEntry(name, intf);
  }
  // An on-board UART (bus given: "pnp" for a real one, "platform" for an
  // empty legacy slot).
  void AddUart(const std::string& name, const std::string& bus)
  {
    fs::path dev = fs::path(m_dir.path()) / "devices" / bus / name;
    fs::create_directories(dev);
    Link(dev / "driver", Driver(bus, "serial"));
    Link(dev / "subsystem", Bus(bus));
    AddClassEntry(name, dev);
  }
  // A terminal without hardware (virtual console).
  void AddVirtual(const std::string& name) { fs::create_directories(fs::path(m_dir.path()) / "class/tty" / name); }

private:
  fs::path UsbDevice(const char* vid, const char* pid, const std::string& product)
  {
    fs::path usb = fs::path(m_dir.path()) / "devices/pci0000:00/usb1" / ("1-" + std::to_string(++m_usb));
    fs::create_directories(usb);
    testenv::WriteText((usb / "idVendor").string(), std::string(vid) + "\n");
    testenv::WriteText((usb / "idProduct").string(), std::string(pid) + "\n");
    if (!product.empty())
      testenv::WriteText((usb / "product").string(), product + "\n");
    return usb;
  }
  fs::path Driver(const std::string& bus, const std::string& driver)
  {
    fs::path d = fs::path(m_dir.path()) / "bus" / bus / "drivers" / driver;
    fs::create_directories(d);
    return d;
  }
  fs::path Bus(const std::string& bus)
  {
    fs::path b = fs::path(m_dir.path()) / "bus" / bus;
    fs::create_directories(b);
    return b;
  }
  static void Link(const fs::path& at, const fs::path& to) { fs::create_directory_symlink(to, at); }
  void AddClassEntry(const std::string& name, const fs::path& device)
  {
    fs::path entry = fs::path(m_dir.path()) / "class/tty" / name;
    fs::create_directories(entry);
    Link(entry / "device", device);
  }

  TempDir m_dir;
  int m_usb = 0;
};

// A machine with a CP210x adapter, an STM virtual COM port, a logger that
// names itself, a real UART, an empty legacy slot and a virtual console.
struct Machine {
  ScopedEnv noPorts{"MIRELTA_PORTS", nullptr};
  FakeSysfs sys;
  Machine()
  {
    sys.AddUsbSerial("ttyUSB0", "cp210x", "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
    sys.AddAcm("ttyACM0", "0483", "5740");
    sys.AddAcm("ttyACM1", "1234", "0001", "PENDRAX Technology GPS Receiver");
    sys.AddUart("ttyS0", "pnp");
    sys.AddUart("ttyS1", "platform");
    sys.AddVirtual("tty1");
  }
};

}  // namespace

TEST(PortDiscovery, DescribesSysfsPortsAsTheirDriversAre)
{
  Machine m;
  std::vector<uint32_t> numbers;
  std::vector<kyWStr_C> descriptions;
  EnumPortsByDevice(numbers, descriptions);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 17, 49, 50}));
  ASSERT_EQ(descriptions.size(), 4u);
  EXPECT_TRUE(descriptions[0] == u"Communications Port");
  EXPECT_TRUE(descriptions[1] == u"Silicon Labs CP210x USB to UART Bridge");
  EXPECT_TRUE(descriptions[2] == u"STM Virtual COM Port");
  EXPECT_TRUE(descriptions[3] == u"PENDRAX Technology GPS Receiver");
  EXPECT_EQ(plat::ComPortPath(17), "/dev/ttyUSB0");
  EXPECT_EQ(plat::ComPortPath(2), "");  // the empty slot has no number

  std::vector<plat::TtyInfo> ttys = plat::EnumerateTtys(plat::SysfsRoot());
  ASSERT_EQ(ttys.size(), 4u);
  EXPECT_EQ(ttys[1].name, "ttyACM1");
  EXPECT_EQ(ttys[1].vendorId, 0x1234);
  EXPECT_EQ(ttys[3].driver, "cp210x");
}

TEST(PortDiscovery, FindsPortsByDescriptionText)
{
  Machine m;
  struct Case {
    const kyWChar* text;
    std::vector<uint32_t> ports;
  } cases[] = {
      {u"CP210x USB to UART Bridge", {17}},
      {u"cp210x usb to uart bridge", {}},  // case-sensitive
      {u"STM Virtual COM Port", {49}},
      {u"STM Virtual COM", {49}},
      {u"PENDRAX Technology GPS Receiver", {50}},
      {u"Prolific", {}},
      {nullptr, {1, 17, 49, 50}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> ports;
    EXPECT_EQ(FindPortsByDeviceName(c.text, ports), static_cast<int>(c.ports.size()));
    EXPECT_EQ(ports, c.ports);
  }

  // One list across calls: a port found again is not appended again, and a
  // text that matches nothing leaves the list as it was.
  std::vector<uint32_t> ports{7};
  EXPECT_EQ(FindPortsByDeviceName(u"Silicon Labs", ports), 1);
  EXPECT_EQ(FindPortsByDeviceName(u"CP210x USB to UART Bridge", ports), 0);
  EXPECT_EQ(FindPortsByDeviceName(u"USB-Serial Cable", ports), 0);
  EXPECT_EQ(ports, (std::vector<uint32_t>{7, 17}));
}

TEST(PortDiscovery, MapEntriesComeOnTopOfSysfs)
{
  Machine m;
  plat::SetPortMapSetting("3=/dev/pts/40|Silicon Labs CP210x USB to UART Bridge;4=/dev/pts/41");
  // The environment wins over the options; an entry takes a sysfs port's path
  // away from its number and keeps its description.
  ScopedEnv env("MIRELTA_PORTS", "4=/dev/pts/42;COM5=/dev/ttyUSB0");
  std::vector<uint32_t> ports;
  EXPECT_EQ(FindPortsByDeviceName(u"CP210x", ports), 2);
  EXPECT_EQ(ports, (std::vector<uint32_t>{3, 5}));
  EXPECT_EQ(plat::ComPortPath(4), "/dev/pts/42");
  EXPECT_EQ(plat::ComPortPath(17), "");
  plat::SetPortMapSetting("");
}

TEST(PortMap, ParsesEntriesAndNumbersKernelNames)
{
  std::vector<plat::ComPort> entries = plat::ParsePortMap(
      " 3 = /dev/pts/7 ;COM12=/dev/ttyUSB0|Cable;com7=/dev/a;COM=/dev/x;COMA=/dev/x;LPT1=/dev/x;0=/dev/x;"
      "256=/dev/x;9=;nothing;;");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].number, 3);
  EXPECT_EQ(entries[0].path, "/dev/pts/7");
  EXPECT_EQ(entries[1].number, 12);
  EXPECT_EQ(entries[1].description, "Cable");
  EXPECT_EQ(entries[2].number, 7);

  struct Case {
    const char* name;
    int number;
  } cases[] = {{"ttyS0", 1},    {"ttyS15", 16},  {"ttyS16", 0},   {"ttyUSB0", 17}, {"ttyUSB31", 48},
               {"ttyACM2", 51}, {"ttyAMA0", 81}, {"rfcomm1", 98}, {"ttyUSB", 0},   {"ttyUSBx", 0},
               {"tty1", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(plat::TtyComNumber(c.name), c.number) << c.name;
}
