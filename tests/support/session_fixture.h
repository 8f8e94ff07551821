// A design session on a form file in a test's own fresh folder, driven by gesture lines as
// a script gives them. A fixture derives from it, naming the folder and the form's text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"
#include "support/files.h"

namespace test_support {

class SessionOnForm : public testing::Test {
 protected:
  SessionOnForm(std::string folder, std::string formText)
      : FFolder(std::move(folder)), FFormText(std::move(formText)) {}

  void SetUp() override {
    Dir = FreshTestFolder(FFolder);
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    Form = Dir / "Unit1.dfm";
    WriteFile(Form, FFormText);
    session = std::make_unique<host::session::DesignSession>(ide, Form);
  }
  void TearDown() override {
    session.reset();
    std::filesystem::remove_all(Dir);
  }

  host::session::StepResult Step(const std::string& line) {
    std::optional<host::session::Gesture> g = host::script::ParseGesture(line);
    if (!g) {
      ADD_FAILURE() << "not a gesture: " << line;
      return {};
    }
    return session->Run(*g);
  }
  void Steps(std::initializer_list<const char*> lines) {
    for (const char* l : lines) Step(l);
  }
  // The first change of that kind the step made, or null.
  static const host::session::Change* Find(const host::session::StepResult& r,
                                           host::session::ChangeKind kind) {
    for (const host::session::Change& c : r.Changes)
      if (c.Kind == kind) return &c;
    return nullptr;
  }

  host::Ide ide;
  std::filesystem::path Dir;
  std::filesystem::path Form;
  std::unique_ptr<host::session::DesignSession> session;

 private:
  std::string FFolder;
  std::string FFormText;
};

}  // namespace test_support
