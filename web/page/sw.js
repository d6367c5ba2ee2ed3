// The page's service worker: keeps the site's files so that the page opens
// offline once it has been opened. The build fills in the version (a hash
// of the files) and the list; a new build is a new worker whose cache
// replaces the old one when it takes over.
'use strict';
const kVersion = '@VERSION@';
const kFiles = ['@FILES@'];
const kCache = 'frostel-' + kVersion;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('frostel-') && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The kept copy first (the page's address may carry settings: the query is
// not part of the file), the network for anything else.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
