// Keeps the support library non-empty before any fake is added.
namespace inkslab_test_support {}
