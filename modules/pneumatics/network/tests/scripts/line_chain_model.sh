#!/bin/sh
# Writes a copy of the LineModel sample whose dynamic line (4 mm) becomes
# N + 1 lines of LENGTH metres and S segments each, meeting at N line nodes
# in a row: Rigid chamber1 - Node 1 - ... - Node N - Rigid chamber2. The
# model folder is WORK_DIR/LineModel; END, when given, replaces the end
# time.
# Usage: line_chain_model.sh SAMPLE_DIR WORK_DIR N S LENGTH [END]
set -eu
sample=$1
work=$2
n=$3
s=$4
length=$5
rm -rf "$work" && mkdir -p "$work" && cp -r "$sample" "$work/LineModel"
icf="$work/LineModel/LineModel.icf"
awk -v n="$n" -v s="$s" -v len="$length" -v tend="${6:-}" '
tend != "" && /^  tout / { printf "  tout=%s;\r\n", tend; next }
/nnodes=0;/ { printf "  nnodes=%d;\r\n", n; next }
/line_data=/ {
  prev = "Rigid chamber1"
  for (k = 1; k <= n + 1; k++) {
    next_node = k <= n ? "Node " k : "Rigid chamber2"
    printf "  line_data=%s,4,0.01,1,%d;\r\n  node1=\"%s\";\r\n  node2=\"%s\";\r\n", len, s, prev, next_node
    prev = next_node
  }
  skip = 2; next
}
skip > 0 && /node[12]=/ { skip--; next }
{ print }' "$icf" > "$icf.chain"
mv "$icf.chain" "$icf"
test "$(grep -c 'line_data=' "$icf")" -eq $((n + 1))
