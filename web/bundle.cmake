# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the module's glue (with the WebAssembly inlined) and the JavaScript API into one file.
# The glue goes inside a function, so that the API can also start the module in a Web Worker
# made from that function's source text: a page opened from file:// may load no other script
# into a worker.
file(READ ${GLUE} glue)
file(READ ${API} api)
string(REPLACE "@ZORIVEN_VERSION@" "${VERSION}" api "${api}")
file(WRITE ${OUT} "/* zoriven ${VERSION}: Uzbek text between the Latin and the Cyrillic alphabet.
 * SPDX-License-Identifier: GPL-3.0-or-later */
var zorivenModuleFactory = function () {
${glue}
return createZorivenModule;
};
${api}")
