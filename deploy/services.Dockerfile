# vortana-services and its nginx front, one image for both containers of the services' pod:
#   docker build -f deploy/services.Dockerfile -t vortana-services:0.21.0 .
# Stage one builds with the packages scripts/setup installs; stage two holds the program, nginx
# (Debian's nginx-light) and only the libraries they load, and runs as an unprivileged user.
FROM debian:bookworm AS build
WORKDIR /src
COPY scripts/setup scripts/setup
RUN apt-get update -q && apt-get install -y -q --no-install-recommends ca-certificates \
    && scripts/setup && rm -rf /var/lib/apt/lists/*
COPY . .
RUN rm -rf build && cmake --preset release -DVORTANA_BENCH=OFF \
    && cmake --build --preset release --target vortana-services -j 6

FROM debian:bookworm-slim
RUN apt-get update -q && apt-get install -y -q --no-install-recommends \
        libcurl4 libssl3 libsimdjson14 libfreetype6 libspng0 libmpg123-0 zlib1g \
        libsodium23 libsqlite3-0 libpq5 nginx-light \
    && rm -rf /var/lib/apt/lists/*
# The same uid as the room's image: the rooms folder they share holds owner-only files.
RUN groupadd --system --gid 10001 vortana \
    && useradd --system --uid 10001 --gid vortana --home-dir /var/lib/vortana --shell /usr/sbin/nologin vortana \
    && mkdir -p /var/lib/vortana/rooms && chown -R vortana:vortana /var/lib/vortana && chmod 0700 /var/lib/vortana
COPY --from=build /src/build/release/vortana-services /opt/vortana/vortana-services
COPY deploy/nginx.conf /etc/vortana/nginx.conf
USER 10001:10001
EXPOSE 8443/tcp
ENTRYPOINT ["/opt/vortana/vortana-services"]
CMD ["--data", "/var/lib/vortana", "--port", "8091", "--behind-proxy", "--public-host", "play.example.org"]
