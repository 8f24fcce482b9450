// The stream creation dialog, headless, on a real NTFS volume: its layout, the Browse buttons'
// dialogs, and every outcome of Create with its text and flags.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/headless/HeadlessBackend.h"
#include "forms/headless/HeadlessDriver.h"
#include "ops/StreamCreation.h"
#include "tests/support/NtfsVolume.h"
#include "ui/FormCreateAds.h"

namespace tessaline {
namespace {

using test::NtfsVolume;
using test::ScopedHandle;

// One recorded message box. The defaulted comparison covers text, caption and flags, so a single
// EXPECT_EQ checks all three.
struct Box {
  std::wstring text;
  std::wstring caption;
  unsigned flags = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// GoogleTest finds this operator when a comparison of boxes fails and prints them with it. The
// flags are written in hexadecimal, and std::dec then sets the stream back for the numbers that
// follow.
std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << '"' << test::Narrow(box.text) << "\" " << test::Narrow(box.caption) << " 0x"
             << std::hex << box.flags << std::dec;
}

// Each test gets the dialog already shown over a headless backend. Message boxes are recorded and
// answered with OK at once, and file dialogs are recorded and answered from nextFile, so no click
// waits for a person.
class CreateAdsDialog : public ::testing::Test {
 protected:
  CreateAdsDialog() {
    auto backend = std::make_unique<HeadlessBackend>();
    // Made while the backend is still at hand: the next line passes its ownership to the
    // application.
    driver = std::make_unique<HeadlessDriver>(*backend);
    app = std::make_unique<Application>(std::move(backend));
    app->SetTitle(L"Tessaline");
    app->Services().messageBox = [this](std::wstring_view text, std::wstring_view caption,
                                        unsigned flags) {
      boxes.push_back({std::wstring(text), std::wstring(caption), flags});
      return kIdOk;
    };
    // Reads nextFile when the dialog is asked for, so a test can change the answer between two
    // clicks.
    app->Services().openFile = [this](const OpenDialogOptions& options) {
      openDialogs.push_back(options);
      return nextFile;
    };
    form = &app->CreateForm<TForm2>();
    form->Show();
  }
  // The application goes first because its callbacks write to boxes and openDialogs, which are
  // declared after it and would otherwise be destroyed before it.
  ~CreateAdsDialog() override { app.reset(); }

  void Click(Button& button) {
    driver->Click(button);
    app->ProcessMessages();
  }
  // Fills the three boxes as typing would, presses Create and returns the one box shown.
  std::optional<Box> Create(const std::wstring& host, const std::wstring& join,
                            const std::wstring& name) {
    driver->TypeText(form->edHostFile, host);
    driver->TypeText(form->edFileToJoin, join);
    driver->TypeText(form->edStreamName, name);
    // Cleared after the typing and before the click, so the count below belongs to this press of
    // Create only.
    boxes.clear();
    Click(form->Button3);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one. The last line therefore has to handle an empty list.
    EXPECT_EQ(boxes.size(), 1u);
    // The dialog leaves the boxes as typed, whatever the outcome. A host typed with a trailing
    // blank and dot still shows them afterwards, even though the file was found without them.
    EXPECT_EQ(form->edHostFile.Text(), host);
    EXPECT_EQ(form->edFileToJoin.Text(), join);
    EXPECT_EQ(form->edStreamName.Text(), name);
    EXPECT_TRUE(form->IsShowing());
    return boxes.empty() ? std::nullopt : std::optional<Box>(boxes.front());
  }

  std::unique_ptr<HeadlessDriver> driver;
  std::unique_ptr<Application> app;
  TForm2* form = nullptr;
  std::vector<Box> boxes;
  std::vector<OpenDialogOptions> openDialogs;
  // The answer of the file dialog; nothing means cancelled. It is not used up, so it holds for
  // later clicks until the test changes it.
  std::optional<std::wstring> nextFile;
};

TEST_F(CreateAdsDialog, LayoutAsDesigned) {
  EXPECT_EQ(form->Caption(), L"Create File Alternate Data Stream");
  EXPECT_EQ(form->ClientSize(), (Size{562, 286}));
  EXPECT_EQ(form->Border(), BorderStyle::Single);
  EXPECT_EQ(form->Icons(), static_cast<BorderIcons>(kIconSystemMenu));
  struct Place {
    Control* control;
    Rect bounds;
  };
  // The button numbers run against the boxes: Button2 browses for edHostFile and Button1 for
  // edFileToJoin, while Button3 is Create. The rows stand in tab order, because the loop below
  // also builds the expected tab sequence from them.
  const std::vector<Place> places = {
      {&form->edHostFile, {26, 48, 394, 25}},   {&form->Button2, {427, 47, 107, 26}},
      {&form->edFileToJoin, {26, 112, 394, 25}}, {&form->Button1, {427, 111, 107, 26}},
      {&form->edStreamName, {26, 176, 231, 25}}, {&form->Button3, {26, 223, 143, 26}},
  };
  std::vector<Control*> order;
  for (const Place& place : places) {
    EXPECT_EQ(place.control->Bounds(), place.bounds) << place.control->Name();
    order.push_back(place.control);
  }
  EXPECT_EQ(form->TabSequence(), order);
  EXPECT_EQ(form->Label1.Caption(), L"Select Host File:");
  EXPECT_EQ(form->Label2.Caption(), L"Select File to Join:");
  EXPECT_EQ(form->Label3.Caption(), L"Enter Stream Name:");
  EXPECT_EQ(form->Button3.Caption(), L"Create");
  for (const EditBox* edit : {&form->edHostFile, &form->edFileToJoin, &form->edStreamName}) {
    EXPECT_EQ(edit->Text(), L"");
  }
}

TEST_F(CreateAdsDialog, BrowseFillsItsOwnBoxOnlyWhenConfirmed) {
  // Different texts in the two boxes make it visible if a Browse button fills the wrong one or
  // clears its neighbour.
  driver->TypeText(form->edHostFile, L"typed host");
  driver->TypeText(form->edFileToJoin, L"typed join");
  nextFile = L"C:\\chosen\\host.txt";
  Click(form->Button2);
  EXPECT_EQ(form->edHostFile.Text(), L"C:\\chosen\\host.txt");
  EXPECT_EQ(form->edFileToJoin.Text(), L"typed join");
  nextFile = L"C:\\chosen\\join.bin";
  Click(form->Button1);
  EXPECT_EQ(form->edFileToJoin.Text(), L"C:\\chosen\\join.bin");
  // From here on the dialog answers as cancelled, and both boxes must keep the paths chosen
  // before.
  nextFile.reset();
  Click(form->Button2);
  Click(form->Button1);
  EXPECT_EQ(form->edHostFile.Text(), L"C:\\chosen\\host.txt");
  EXPECT_EQ(form->edFileToJoin.Text(), L"C:\\chosen\\join.bin");

  // Four clicks, four dialogs: the two cancelled ones were asked for as well, with the same
  // options.
  ASSERT_EQ(openDialogs.size(), 4u);
  for (const OpenDialogOptions& options : openDialogs) {
    EXPECT_EQ(options.filter, L"Any File (*.*)|*.*");
    EXPECT_TRUE(options.fileMustExist);
    // It starts from nothing of the box's text.
    EXPECT_EQ(options.title, L"");
    EXPECT_EQ(options.initialDir, L"");
    EXPECT_EQ(options.fileName, L"");
  }
  // A cancelled dialog is no error, so no message box may appear.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CreateAdsDialog, CreateChecksInOrderAndReportsEveryOutcome) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"host.txt", "host content"));
  // This stream exists before the dialog touches the file. The two failure cases at the end aim at
  // it and check that its old content is not lost.
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"kept", "old stream"));
  ASSERT_TRUE(volume.WriteFile(L"join.bin", "joined"));
  ASSERT_TRUE(volume.WriteFile(L"empty.bin", ""));
  ASSERT_TRUE(volume.MakeDir(L"folder"));
  const std::wstring host = volume.Path(L"host.txt");
  const std::wstring join = volume.Path(L"join.bin");
  const std::wstring folder = volume.Path(L"folder");

  constexpr unsigned kWarning = 0x50030;
  constexpr unsigned kInformation = 0x50040;
  const std::wstring hostMissing = L"Host file does not exist.";
  const std::wstring joinMissing = L"File to join does not exist.";
  const std::wstring badName = L"Enter a valid stream name.";
  const std::wstring failed = L"Failed to create Alternate Data Stream.";
  const std::wstring created = L"Alternate Data Stream created successfully.";
  struct Case {
    std::wstring host, join, name;
    std::wstring text;
    unsigned flags;
  };
  // The rows run in order on one volume and build on each other: the second "new" row overwrites
  // the stream that the first one created. In the first row all three entries are wrong, and only
  // the host is reported, which shows the order of the checks.
  const std::vector<Case> cases = {
      {L"", L"", L"", hostMissing, kWarning},  // the later checks are skipped
      {folder, join, L"s", hostMissing, kWarning},
      {volume.Path(L"missing.txt"), join, L"s", hostMissing, kWarning},
      {host, L"", L"s", joinMissing, kWarning},
      {host, folder, L"s", joinMissing, kWarning},
      {host, join, L"", badName, kWarning},
      {host, join, L"a\\b", badName, kWarning},
      // Only blanks: used as typed, reached by its exact path, never the host's own data.
      {host, join, L"   ", created, kInformation},
      {host, join, L"new", created, kInformation},
      {host, join, L"new", created, kInformation},  // overwritten without a question
      {host, volume.Path(L"empty.bin"), L"empty", created, kInformation},
      // Typed with a trailing blank and dot: taken once, as Windows reads it, so the check and
      // the stream name the same file.
      {host + L" .", join, L"typed", created, kInformation},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The row number is part of the message because two rows are identical and the texts alone
    // would not tell them apart.
    EXPECT_EQ(Create(c.host, c.join, c.name), (Box{c.text, L"Tessaline", c.flags})) << "i: " << i;
  }
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"new"), "joined");
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"   "), "joined");
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"empty"), "");
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"typed"), "joined");
  // The host typed with a trailing blank and dot must lead to host.txt itself. Had the name been
  // taken literally, a second file whose name begins with "host.txt" would now lie in the folder.
  for (const std::string& name : volume.FolderNames(L"")) {
    EXPECT_FALSE(name.starts_with("host.txt") && name != "host.txt") << "a new file: " << name;
  }
  // An empty stream name reads the file's own data, which none of the rows may change, not even
  // the one whose stream name is only blanks.
  EXPECT_EQ(volume.ReadStream(L"host.txt", L""), "host content");

  {
    // A source that cannot be read leaves the stream of that name as it was.
    ScopedHandle held(join, GENERIC_WRITE, 0);
    // Share mode 0 keeps other openings of join.bin out until this block ends. The file still
    // exists, so the check for it passes and the failure comes later, while reading; hence the
    // "failed" text and not the "missing" one.
    ASSERT_TRUE(held.valid()) << held.error();
    EXPECT_EQ(Create(host, join, L"kept"), (Box{failed, L"Tessaline", kWarning}));
  }
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"kept"), "old stream");

  {
    // Every write into the stream fails part-way, putting the old content back included: the
    // file that holds the old content stays, and the box names it.
    WrapTargetWritesForTesting([](ByteWriter plain) -> ByteWriter {
      // The inner writer is captured by value, because the returned function is called after this
      // wrapper has ended.
      return [plain](const BYTE* bytes, DWORD count) {
        // Passes on only the first half, so 3 bytes of a 6-byte write arrive. The stream is then
        // really damaged, not just reported as failed.
        plain(bytes, count / 2);
        // Set after the partial write, whose own calls could change the last error.
        SetLastError(ERROR_WRITE_FAULT);
        return false;
      };
    });
    const std::optional<Box> box = Create(host, join, L"kept");
    // The hook outlives this test unless it is taken out. That happens before the first ASSERT,
    // which could leave the test and let every later stream write fail.
    WrapTargetWritesForTesting(nullptr);
    ASSERT_TRUE(box.has_value());
    const std::wstring named = failed + L"\n\nThe stream's previous content could not be put "
                                        L"back. It is kept in: ";
    // An ASSERT, because the path is whatever follows this text, and substr throws if the message
    // is shorter than the prefix.
    ASSERT_TRUE(box->text.starts_with(named)) << *box;
    const std::wstring kept = box->text.substr(named.size());
    EXPECT_EQ(kept.substr(0, volume.Root().size()), volume.Root());
    // ReadStream takes a path relative to the volume, so the root is cut off first. The empty
    // stream name reads the kept file's own data, where the old content must be.
    EXPECT_EQ(volume.ReadStream(kept.substr(volume.Root().size()), L""), "old stream");
    EXPECT_EQ(box->flags, kWarning);
    // The dialog leaves this file behind on purpose, so the test removes it.
    ASSERT_TRUE(DeleteFileW(kept.c_str()));
  }

  // Closing and showing again keeps the texts.
  form->Close();
  // Closing only hides the form. The object lives on in the application, which is why the pointer
  // can be used again below.
  EXPECT_FALSE(form->IsShowing());
  form->Show();
  EXPECT_EQ(form->edHostFile.Text(), host);
  EXPECT_EQ(form->edStreamName.Text(), L"kept");
}

}  // namespace
}  // namespace tessaline
