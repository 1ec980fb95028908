# Every dependency comes from Debian's packages; tools/install-deps.sh installs them.
# A missing one stops the configuration with the name of the package to install.

function(vex_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "Missing dependency: ${what}. Install the Debian package '${package}' "
                        "(or run tools/install-deps.sh).")
  endif()
endfunction()

find_package(Threads REQUIRED)
find_package(PkgConfig QUIET)

find_package(Eigen3 3.3 QUIET NO_MODULE)
vex_require(Eigen3_FOUND "Eigen 3" libeigen3-dev)

find_package(OpenCV QUIET COMPONENTS core imgproc dnn)
vex_require(OpenCV_FOUND "OpenCV (core, imgproc, dnn)" libopencv-dev)

find_package(glog QUIET)
if(NOT glog_FOUND AND PkgConfig_FOUND)
  pkg_check_modules(GLOG QUIET IMPORTED_TARGET libglog)
  if(GLOG_FOUND)
    add_library(glog::glog ALIAS PkgConfig::GLOG)
    set(glog_FOUND TRUE)
  endif()
endif()
vex_require(glog_FOUND "glog" libgoogle-glog-dev)

find_package(gflags QUIET)
if(NOT gflags_FOUND AND PkgConfig_FOUND)
  pkg_check_modules(GFLAGS QUIET IMPORTED_TARGET gflags)
  set(gflags_FOUND ${GFLAGS_FOUND})
endif()
vex_require(gflags_FOUND "gflags" libgflags-dev)

set(BLA_VENDOR OpenBLAS)
find_package(BLAS QUIET)
vex_require(BLAS_FOUND "OpenBLAS" libopenblas-dev)

if(VEX_BUILD_TESTS)
  find_package(GTest QUIET)
  vex_require(GTest_FOUND "GoogleTest and GoogleMock" "googletest libgtest-dev libgmock-dev")
endif()

if(VEX_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
  vex_require(benchmark_FOUND "Google Benchmark" libbenchmark-dev)
endif()
