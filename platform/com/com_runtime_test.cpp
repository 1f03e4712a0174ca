/*
 * Exercises the client runtime against a real server module, VD_COM_PROBE, and against small
 * objects defined here. Tests that write registration data first switch to a classes root of their
 * own. ProbeModule opens the module directly to call its exports, while the runtime loads it
 * through the registered path; both reach the same module state. The cases cover creation and
 * unloading, registration from several processes, refused server paths, class object errors and
 * OleRun.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/com/com_runtime.h"
#include "platform/com/testing/com_probe.h"
#include "testing/test_folder.h"

namespace vd::com {
namespace {

// Each case registers into a classes root of its own (cases run side by side).
void UseOwnClassesRoot() {
  const auto home = vd::test::TestFolder() / "home";
  std::filesystem::create_directories(home);
  ::setenv("VORTADESK_HOME", home.c_str(), 1);
}

// The probe module's own exports, reached the way a setup program does.
struct ProbeModule {
  ProbeModule() : handle(::dlopen(VD_COM_PROBE, RTLD_NOW | RTLD_LOCAL)) {}
  ~ProbeModule() {
    if (handle) ::dlclose(handle);
  }
  template <typename Fn>
  Fn Get(const char* name) {
    // A missing export comes back as a null pointer, which ClassObjectErrors uses to show that a
    // symbol is hidden.
    return reinterpret_cast<Fn>(::dlsym(handle, name));
  }
  void* handle;
};

TEST(ComRuntime, CreatesARegisteredClassByProgIdAndUnloadsWhenUnused) {
  UseOwnClassesRoot();
  // This handle keeps the module mapped for the whole test, so function pointers taken from it
  // stay callable after CoFreeUnusedLibraries has closed the runtime's handle.
  ProbeModule probe;
  ASSERT_NE(probe.handle, nullptr) << ::dlerror();
  // dlopen maps a file once per process, so this function reads the same lock count that objects
  // created through the runtime change.
  auto can_unload = probe.Get<DllCanUnloadNowFn>("DllCanUnloadNow");
  ASSERT_EQ(probe.Get<DllRegisterServerFn>("DllRegisterServer")(), S_OK);

  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"VdProbe.CProbe", &clsid), S_OK);
  EXPECT_EQ(clsid, testing::CLSID_Probe);
  EXPECT_EQ(CLSIDFromProgID(u"VdProbe.Nothing", &clsid), CO_E_CLASSSTRING);

  {
    // The inner scope ends the object's life before the module is asked again. While it lives, its
    // module lock makes the answer S_FALSE.
    ComPtr<testing::IProbe> object;
    ASSERT_EQ(CoCreateInstance(testing::CLSID_Probe, nullptr, CLSCTX_ALL, testing::IID_IProbe, object.receive_void()),
              S_OK);
    EXPECT_EQ(object->Add(2, 3), 5);
    EXPECT_EQ(can_unload(), S_FALSE);
  }
  EXPECT_EQ(can_unload(), S_OK);
  // Being unused does not unload a module by itself: it stays in the runtime's map until
  // CoFreeUnusedLibraries asks it.
  EXPECT_EQ(LoadedServerCount(), 1u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedServerCount(), 0u);

  // The factory's LockServer holds the module too.
  ComPtr<IClassFactory> factory;
  // The map was emptied above, so this call loads the module through the runtime a second time.
  ASSERT_EQ(CoGetClassObject(testing::CLSID_Probe, CLSCTX_ALL, IID_IClassFactory, factory.receive_void()), S_OK);
  factory->LockServer(1);
  EXPECT_EQ(can_unload(), S_FALSE);
  factory->LockServer(0);
  EXPECT_EQ(can_unload(), S_OK);
  // The module already answered S_OK with this pointer still held, so a factory reference alone
  // does not keep it loaded. It must therefore be dropped before the runtime closes its handle.
  factory = nullptr;
  CoFreeUnusedLibraries();

  // Both registration exports are called without arguments and answer an HRESULT, so one function
  // type serves for both.
  EXPECT_EQ(probe.Get<DllRegisterServerFn>("DllUnregisterServer")(), S_OK);
  void* none = nullptr;
  EXPECT_EQ(CoCreateInstance(testing::CLSID_Probe, nullptr, CLSCTX_ALL, testing::IID_IProbe, &none),
            REGDB_E_CLASSNOTREG);
}

// Several processes (copies of the program starting at once) register the
// same module into one classes root while another looks the class up: every
// look-up finds the whole class, and the store ends whole.
TEST(ComRuntime, RegisteringFromManyProcessesAtOnceNeverHidesTheClass) {
  UseOwnClassesRoot();
  ProbeModule probe;
  ASSERT_NE(probe.handle, nullptr) << ::dlerror();
  const auto reg = probe.Get<DllRegisterServerFn>("DllRegisterServer");
  // One whole registration before the fork puts the class in place, so a later miss means that a
  // rewrite made it vanish for a moment.
  ASSERT_EQ(reg(), S_OK);
  std::vector<pid_t> children;
  for (int p = 0; p < 4; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each of the four children registers eight times, 32 rewrites in all. The child leaves
      // through _exit, so it runs neither the remaining tests nor the exit handlers inherited from
      // the parent.
      int failed = 0;
      for (int i = 0; i < 8; ++i) failed += reg() != S_OK;
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  int missing = 0, lookups = 0;
  const auto look = [&] {
    ++lookups;
    CLSID clsid{};
    ComPtr<IClassFactory> factory;
    // Both steps read the store each time: ModuleOf fetches the InprocServer32 path before it
    // looks in its map, so an already loaded module does not hide a missing key.
    if (CLSIDFromProgID(u"VdProbe.CProbe", &clsid) != S_OK ||
        CoGetClassObject(clsid, CLSCTX_ALL, IID_IClassFactory, factory.receive_void()) != S_OK)
      ++missing;
  };
  for (pid_t child : children) {
    // With WNOHANG, waitpid answers 0 as long as the child runs, so the look-ups go on until that
    // child ends.
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) look();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a registration failed";
  }
  // Guarantees at least one look-up even if the children finished before the first poll, and
  // checks the final state of the store.
  look();
  EXPECT_EQ(missing, 0) << "of " << lookups << " look-ups";
}

TEST(ComRuntime, AServerNamedWithoutAnAbsolutePathIsNeverLoaded) {
  UseOwnClassesRoot();
  const KeyTree tree = KeyTree::ClassesRoot();
  const CLSID clsid = Guid("{11111111-2222-3333-4444-555555555555}");
  const std::string key = "CLSID\\" + GuidToString(clsid, true) + "\\InprocServer32";
  // The first three paths fail the absolute path test before any load is tried. The fourth is
  // absolute but names no file. The last relies on a library at that path which loads but has no
  // DllGetClassObject.
  const struct {
    const char* path;
    HRESULT hr;
  } cases[] = {
      {"VdComProbe.so", REGDB_E_CLASSNOTREG},
      {"./VdComProbe.so", REGDB_E_CLASSNOTREG},
      {"", REGDB_E_CLASSNOTREG},
      {"/nonexistent/VdComProbe.so", CO_E_DLLNOTFOUND},
      {"/lib/x86_64-linux-gnu/libm.so.6", CO_E_ERRORINDLL},
  };
  for (const auto& c : cases) {
    // The empty name writes the default value, and each round replaces the path of the round
    // before.
    ASSERT_TRUE(tree.SetString(key, {}, c.path));
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &object), c.hr) << c.path;
    EXPECT_EQ(object, nullptr);
  }
}

TEST(ComRuntime, ClassObjectErrors) {
  ProbeModule probe;
  ASSERT_NE(probe.handle, nullptr);
  auto get = probe.Get<DllGetClassObjectFn>("DllGetClassObject");
  // Starts as a non-null pointer so that the null check below proves the call cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(get(testing::CLSID_Probe, IID_IClassFactory, nullptr), E_POINTER);
  // An interface's identifier is a well-formed GUID but names no class of the module.
  EXPECT_EQ(get(testing::IID_IProbe, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // Only the four exports are visible.
  EXPECT_EQ(probe.Get<void*>("_ZN2vd3com16ModuleLockCountEv"), nullptr);
}

// A bare object that can be asked to run, or not.
class Runnable final : public IRunnableObject {
 public:
  explicit Runnable(bool runnable, HRESULT answer = S_OK) : runnable_(runnable), answer_(answer) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // The type derives from IRunnableObject either way, but admits to it only when runnable_ is
    // set. That lets one class play both kinds of object.
    if (iid == IID_IUnknown || (runnable_ && iid == IID_IRunnableObject)) {
      *object = static_cast<IRunnableObject*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes, because the tests keep these objects on the stack. The count starts at 1 for
  // the test's own reference, so a value of 1 after OleRun shows that its calls were balanced.
  ULONG Release() override { return --refs; }
  HRESULT GetRunningClass(CLSID*) override { return E_NOTIMPL; }
  HRESULT Run(void*) override {
    ++runs;
    return answer_;
  }
  std::int32_t IsRunning() override { return runs > 0; }
  HRESULT LockRunning(std::int32_t, std::int32_t) override { return S_OK; }
  HRESULT SetContainedObject(std::int32_t) override { return S_OK; }
  ULONG refs = 1;
  int runs = 0;

 private:
  bool runnable_;
  HRESULT answer_;
};

// An object that can be run is run once, and what Run answers is the answer;
// any other object runs already; no object is a bad argument.
TEST(ComRuntime, OleRunStartsOnlyWhatCanBeStarted) {
  Runnable plain(false), runnable(true), refusing(true, E_FAIL);
  EXPECT_EQ(OleRun(&plain), S_OK);
  EXPECT_EQ(OleRun(&runnable), S_OK);
  EXPECT_EQ(runnable.runs, 1);
  EXPECT_EQ(OleRun(&refusing), E_FAIL);
  for (const Runnable* r : {&plain, &runnable, &refusing}) EXPECT_EQ(r->refs, 1u) << "every reference given back";
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace vd::com
