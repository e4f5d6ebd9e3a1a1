"""What build-msi and test-msi share: a Windows tree's package manifest and
the rows of a package's table."""

import os
import subprocess
import sys


def read_manifest(path):
    """package-manifest.txt (packaging/CMakeLists.txt writes one in each
    Windows tree): name -> value."""
    if not os.path.exists(path):
        sys.exit("%s is missing: configure and build that Windows tree first" % path)
    entries = {}
    with open(path) as f:
        for line in f:
            name, _, value = line.strip().partition(" ")
            if name:
                entries[name] = value
    return entries


def table(msi, name):
    """The rows of a table of the package, each a dict by column name."""
    out = subprocess.run(["msiinfo", "export", msi, name], check=True, capture_output=True,
                         text=True).stdout
    rows = [line.split("\t") for line in out.splitlines()]
    # The column names; then a line of types and one of keys.
    return [dict(zip(rows[0], r)) for r in rows[3:]]
